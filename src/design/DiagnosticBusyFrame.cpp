/*
 * Works out, as plain values, what the busy panel and its probe mark show at a given moment. Both
 * at() functions depend only on their arguments and keep no state, so the caller owns the clock
 * and can compare one frame with the next.
 */
#include "design/DiagnosticBusyFrame.h"

#include <algorithm>
#include <cmath>

ProbePose ProbePose::at(double elapsed)
{
    // The still pose is not the formula's start: its ring opacity is the default 0.35, while the
    // formula gives nearly 0.65 just after 0.
    if (elapsed == 0)
        return {};
    ProbePose pose;
    // At 0.9 seconds the pulse is 0.5, the angle 135 degrees, the ring scale 1.09 and the ring
    // opacity 0.325.
    pose.pulse = std::fmod(elapsed, 1.8) / 1.8;
    const double turns = elapsed / 2.4;
    pose.angle = (turns - std::floor(turns)) * 360;
    pose.ringScale = 0.88 + 0.42 * pose.pulse;
    pose.ringOpacity = std::max(0.0, (1 - pose.pulse) * 0.65);
    return pose;
}

DiagnosticBusyFrame::StepState DiagnosticBusyFrame::stateOf(int stepIndex) const
{
    if (stepIndex < activeIndex)
        return StepState::done;
    return stepIndex == activeIndex ? StepState::active : StepState::pending;
}

QString DiagnosticBusyFrame::activeDetail() const
{
    // The bounds check covers a script without steps, which gives an empty detail.
    return activeIndex >= 0 && activeIndex < script.steps.size() ? script.steps[activeIndex].detail : QString();
}

DiagnosticBusyFrame DiagnosticBusyFrame::at(const LoadPhase& phase, double elapsed)
{
    DiagnosticBusyFrame frame;
    const QString message = phase.isBusy() ? phase.message() : QString();
    frame.script = DiagnosticScript::script(message);
    const int count = int(frame.script.steps.size());
    const auto* working = std::get_if<LoadPhase::Working>(&phase.value());
    // A working phase at 0 or less reads like a scan: steps by time, no bar.
    if (working && working->fraction > 0) {
        frame.showsProgress = true;
        frame.fraction = working->fraction;
        frame.activeIndex = DiagnosticScript::activeStepIndexForFraction(working->fraction, count);
        // Cut off, not rounded, so 0.999 reads "99%" and "100%" appears only once the fraction
        // reaches 1.
        frame.percentText = QString::number((long long)std::trunc(working->fraction * 100)) + u'%';
    } else {
        frame.activeIndex =
            DiagnosticScript::activeStepIndexForElapsed(elapsed, count, DiagnosticScript::kStepInterval);
    }
    const QString clock = DiagnosticScript::formatElapsed(elapsed);
    frame.verbLine = frame.script.verb + QStringLiteral("  \u00B7  ") + clock;
    frame.accessibleLabel =
        frame.script.verb.toLower() + u' ' + frame.script.headline + QStringLiteral(", ") + clock + QStringLiteral(" elapsed");
    return frame;
}

QString toString(DiagnosticBusyFrame::StepState state)
{
    switch (state) {
    case DiagnosticBusyFrame::StepState::done: return QStringLiteral("done");
    case DiagnosticBusyFrame::StepState::active: return QStringLiteral("active");
    case DiagnosticBusyFrame::StepState::pending: return QStringLiteral("pending");
    }
    return {};
}
