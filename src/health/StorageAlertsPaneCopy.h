#pragma once

#include "health/DriveHealthModel.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The Storage Alerts settings pane's decisions: the current rule of a volume,
// the steppers' labels, ranges and steps, and the edits the pane's controls
// send. Pure; the pane's model hands the records to QML and the edits to the
// store.
namespace StorageAlertsPaneCopy {

// One of the four numbers of a volume's rule.
enum class RuleNumber { lowGigabytes, lowPercent, criticalGigabytes, criticalPercent };
QString toString(RuleNumber number);
std::optional<RuleNumber> ruleNumberFromString(const QString& text);

struct Range {
    double minimum = 1;
    double maximum = 1;
    bool operator==(const Range&) const = default;
};
Range range(RuleNumber number);

double numberOf(const VolumeRule& rule, RuleNumber number);
void setNumber(VolumeRule& rule, RuleNumber number, double value);

// Low 15 GB or 10 %, critical 5 GB or 3 %.
VolumeRule defaultRule(bool watched);
// The saved rule of the row's volume, else the default rule watched exactly
// when the row has thresholds.
VolumeRule currentRule(const VolumeRow& row, const AlertSettings& settings);

// The whole part (toward zero) of a stored number in plain digits. A number
// that is not finite reads as 0, as the rules read it; one beyond a 64-bit
// whole number stops at its limit.
QString wholeNumber(double value);
// "Low, 15 GB", "Low, 10 percent", "Critical, 5 GB", "Critical, 3 percent".
QString label(RuleNumber number, double value);

// One press of − (direction −1) or + (+1): one step, kept inside the range.
// A stored number that is not finite steps from 0, as the rules read it.
double stepped(RuleNumber number, double value, int direction);

// The edits. Each reads the saved rule inside the edit, so it never undoes
// another field changed meanwhile.
void editWatched(AlertSettings& settings, const VolumeID& volume, bool watched);
void editNumber(AlertSettings& settings, const VolumeID& volume, bool watchedAsShown, RuleNumber number, double value);

// The fixed words of the pane.
QVariantMap text();
// Why no alert arrives while notifications are refused: turned off for the
// program in the desktop's settings, or, where they cannot be, no
// notification service running.
QString permissionText(bool refusableInSettings);
// Whether the refused-notifications row shows.
bool showsPermissionRow(NotificationAuthorization permission);
// One section per volume: {key, id, name, watched, numbers: [{number, label,
// lowerName, raiseName, canLower, canRaise}]}; the names are the buttons' spoken names.
QVariantList volumeSections(const QList<VolumeRow>& volumes, const AlertSettings& settings);

} // namespace StorageAlertsPaneCopy
