#pragma once

#include "app/phase/LoadPhase.h"
#include "design/DiagnosticScript.h"

#include <QString>

// What the probe mark draws at one moment: a pulsing ring and a turning arc.
struct ProbePose {
    double pulse = 0; // 0 to 1 over a 1.8-second cycle
    double angle = 0; // degrees, one turn every 2.4 seconds
    double ringScale = 0.88;
    double ringOpacity = 0.35;

    bool operator==(const ProbePose&) const = default;

    // A still mark at 0 elapsed (also what Reduce Motion shows).
    static ProbePose at(double elapsed);
};

// Everything the busy panel shows at one tick, worked out from the phase and
// the seconds since the panel started.
struct DiagnosticBusyFrame {
    enum class StepState { done, active, pending };

    DiagnosticScript script;
    int activeIndex = 0;
    bool showsProgress = false;
    double fraction = 0;
    QString percentText; // "50%", only with progress
    QString verbLine; // "SCANNING  ·  0:04"
    QString accessibleLabel; // "scanning System junk, 0:04 elapsed"

    StepState stateOf(int stepIndex) const;
    QString activeDetail() const;

    static DiagnosticBusyFrame at(const LoadPhase& phase, double elapsed);
};

QString toString(DiagnosticBusyFrame::StepState state);
