/*
 * Hands QML calls on to ChartGeometry and ProbePose, holding no state of its own, so QML and C++
 * callers get the same answers.
 */
#include "design/ChartRules.h"

#include "design/ChartGeometry.h"
#include "design/DiagnosticBusyFrame.h"

QString ChartRules::healthTint(int score) const
{
    return ChartGeometry::healthTint(score);
}

double ChartRules::healthNumberSize(double diameter) const
{
    return ChartGeometry::healthNumberSize(diameter);
}

double ChartRules::healthCaptionSize(double diameter) const
{
    return ChartGeometry::healthCaptionSize(diameter);
}

QString ChartRules::gaugeText(double value, const QString& label) const
{
    return ChartGeometry::gaugeText(value, label);
}

QVariantMap ChartRules::probePose(double elapsed) const
{
    const ProbePose pose = ProbePose::at(elapsed);
    // QML reads the pose by these key names, so renaming one would leave its bindings with
    // undefined.
    return {{QStringLiteral("ringScale"), pose.ringScale},
            {QStringLiteral("ringOpacity"), pose.ringOpacity},
            {QStringLiteral("angle"), pose.angle}};
}
