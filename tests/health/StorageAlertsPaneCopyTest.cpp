/*
 * Checks the text and edit logic behind the alerts settings pane: how a threshold is labelled, how
 * far its stepper moves, what a volume's section shows and what an edit saves. Labels and steppers
 * get one number at a time, including values that only a hand-edited file can hold. Sections
 * combine the volume rows with the saved rules, and edits change an AlertSettings in place. A
 * volume without a saved rule uses the defaults, 15 GB and 10 percent for low, 5 GB and 3 percent
 * for critical.
 */
#include "health/StorageAlertsPaneCopy.h"

#include "HealthTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using StorageAlertsPaneCopy::RuleNumber;

// Builds a row whose resolved lines already fit 500 GB: 10 percent is 50 GB and 3 percent is 15
// GB. Leaving the thresholds empty is what marks a volume as not watched.
VolumeRow paneRow(const QString& id, bool watched)
{
    VolumeRow r;
    r.id = VolumeID{id};
    r.name = id;
    r.capacity = 500 * GB;
    if (watched)
        r.thresholds = ResolvedThresholds{50 * GB, 15 * GB};
    return r;
}

QStringList labels(const QVariantMap& section)
{
    QStringList list;
    // A section without this key gives an empty list, so the comparison fails instead of the test
    // crashing.
    for (const QVariant& number : section["numbers"].toList())
        list.append(number.toMap()["label"].toString());
    return list;
}

TEST(StorageAlertsPaneCopy, LabelsPrintTheWholePart)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is cut off towards zero, so 12.9 prints 12 and -2.7 prints -2. The largest
    // qint64 written as a double becomes 2 to the 63rd, one past the range, so the conversion has
    // to be bounded there too.
    const struct {
        RuleNumber number;
        double value;
        const char* label;
    } cases[] = {
        {RuleNumber::lowGigabytes, 15, "Low, 15 GB"},
        {RuleNumber::lowPercent, 10, "Low, 10 percent"},
        {RuleNumber::criticalGigabytes, 5, "Critical, 5 GB"},
        {RuleNumber::criticalPercent, 3, "Critical, 3 percent"},
        {RuleNumber::lowGigabytes, 12.9, "Low, 12 GB"},
        {RuleNumber::lowGigabytes, -2.7, "Low, -2 GB"},
        {RuleNumber::lowGigabytes, 1000, "Low, 1000 GB"}, // a hand-edited rule beyond the stepper is shown as it is
        // Numbers only a hand-edited file holds: bounded, never "nan" or "inf".
        {RuleNumber::lowGigabytes, std::nan(""), "Low, 0 GB"},
        {RuleNumber::lowPercent, inf, "Low, 0 percent"},
        {RuleNumber::criticalGigabytes, 1e300, "Critical, 9223372036854775807 GB"},
        {RuleNumber::criticalPercent, -1e300, "Critical, -9223372036854775808 percent"},
        {RuleNumber::criticalPercent, 9223372036854775807.0, "Critical, 9223372036854775807 percent"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StorageAlertsPaneCopy::label(c.number, c.value), c.label) << c.value;
}

TEST(StorageAlertsPaneCopy, SteppersStopAtTheirRanges)
{
    // The step is applied first and the result is then held to the range, so 1000 down by one
    // becomes 500 and not 999. Within the range a fraction is kept, 12.9 going to 13.9, and NaN
    // ends at the lower limit.
    const struct {
        RuleNumber number;
        double value;
        int direction;
        double result;
    } cases[] = {
        {RuleNumber::lowGigabytes, 15, +1, 16},
        {RuleNumber::lowGigabytes, 15, -1, 14},
        {RuleNumber::lowGigabytes, 1, -1, 1},
        {RuleNumber::lowGigabytes, 500, +1, 500},
        {RuleNumber::lowPercent, 90, +1, 90},
        {RuleNumber::criticalGigabytes, 200, +1, 200},
        {RuleNumber::criticalPercent, 50, +1, 50},
        {RuleNumber::criticalPercent, 1, -1, 1},
        {RuleNumber::lowGigabytes, 12.9, +1, 13.9},
        {RuleNumber::lowGigabytes, 1000, -1, 500}, // back inside the range
        {RuleNumber::lowGigabytes, std::nan(""), +1, 1},
        {RuleNumber::lowPercent, 1e300, -1, 90},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StorageAlertsPaneCopy::stepped(c.number, c.value, c.direction), c.result)
            << StorageAlertsPaneCopy::toString(c.number).toStdString() << " " << c.value;
}

TEST(StorageAlertsPaneCopy, SectionsShowTheCurrentRule)
{
    AlertSettings settings;
    settings.volumes[VolumeID{"saved"}] = VolumeRule{true, {40, 20}, {10, 5}};
    // The rows carry 50 GB and 15 GB as resolved lines, but the labels show the rule's own
    // numbers, so "other" looks like "startup" apart from its toggle.
    const QVariantList sections = StorageAlertsPaneCopy::volumeSections(
        {paneRow("startup", true), paneRow("other", false), paneRow("saved", true)}, settings);
    ASSERT_EQ(sections.size(), 3);
    const QStringList defaults{"Low, 15 GB", "Low, 10 percent", "Critical, 5 GB", "Critical, 3 percent"};
    EXPECT_EQ(labels(sections[0].toMap()), defaults);
    EXPECT_TRUE(sections[0].toMap()["watched"].toBool());
    EXPECT_EQ(labels(sections[1].toMap()), defaults);
    EXPECT_FALSE(sections[1].toMap()["watched"].toBool());
    EXPECT_EQ(labels(sections[2].toMap()),
              (QStringList{"Low, 40 GB", "Low, 20 percent", "Critical, 10 GB", "Critical, 5 percent"}));

    // Steppers at an end of their range cannot go further.
    settings.volumes[VolumeID{"saved"}] = VolumeRule{true, {500, 1}, {1, 50}};
    const QVariantList ends = StorageAlertsPaneCopy::volumeSections({paneRow("saved", true)}, settings)[0]
                                  .toMap()["numbers"]
                                  .toList();
    EXPECT_FALSE(ends[0].toMap()["canRaise"].toBool());
    EXPECT_TRUE(ends[0].toMap()["canLower"].toBool());
    EXPECT_FALSE(ends[1].toMap()["canLower"].toBool());
    EXPECT_FALSE(ends[2].toMap()["canLower"].toBool());
    EXPECT_FALSE(ends[3].toMap()["canRaise"].toBool());
    EXPECT_EQ(ends[0].toMap()["raiseName"].toString(), "Increase Low, 500 GB");

    EXPECT_TRUE(StorageAlertsPaneCopy::volumeSections({}, settings).isEmpty());
}

TEST(StorageAlertsPaneCopy, Edits)
{
    const VolumeID volume{"v"};

    // Raising the low gigabytes of an unruled volume: 16, the rest default,
    // watched as the toggle showed it.
    for (const bool shown : {true, false}) {
        AlertSettings settings;
        StorageAlertsPaneCopy::editNumber(settings, volume, shown, RuleNumber::lowGigabytes, 16);
        EXPECT_EQ(settings.volumes.at(volume), (VolumeRule{shown, {16, 10}, {5, 3}}));
    }

    // Unwatching keeps a saved rule's numbers.
    AlertSettings custom;
    custom.volumes[volume] = VolumeRule{true, {40, 20}, {10, 5}};
    StorageAlertsPaneCopy::editWatched(custom, volume, false);
    EXPECT_EQ(custom.volumes.at(volume), (VolumeRule{false, {40, 20}, {10, 5}}));

    // Watching an unruled volume gives it the defaults.
    AlertSettings none;
    StorageAlertsPaneCopy::editWatched(none, volume, true);
    EXPECT_EQ(none.volumes.at(volume), (VolumeRule{true, {15, 10}, {5, 3}}));
    // Switching an unruled volume off saves a rule for it.
    AlertSettings startup;
    StorageAlertsPaneCopy::editWatched(startup, volume, false);
    EXPECT_EQ(startup.volumes.at(volume), (VolumeRule{false, {15, 10}, {5, 3}}));

    // The saved rule is read inside the edit: a number edited meanwhile stays.
    AlertSettings meanwhile;
    meanwhile.volumes[volume] = VolumeRule{false, {15, 10}, {7, 3}};
    // The caller passes watched as true, but the saved rule says false and wins; the passed value
    // counts for a volume without a rule. Of the numbers only the low percent changes, and the 7
    // GB stays.
    StorageAlertsPaneCopy::editNumber(meanwhile, volume, true, RuleNumber::lowPercent, 11);
    EXPECT_EQ(meanwhile.volumes.at(volume), (VolumeRule{false, {15, 11}, {7, 3}}));
}

// A permission not yet decided is no refusal, so the row stays hidden until the answer is no.
TEST(StorageAlertsPaneCopy, PermissionRowOnlyWhenRefused)
{
    EXPECT_FALSE(StorageAlertsPaneCopy::showsPermissionRow(NotificationAuthorization::notDetermined));
    EXPECT_FALSE(StorageAlertsPaneCopy::showsPermissionRow(NotificationAuthorization::authorized));
    EXPECT_TRUE(StorageAlertsPaneCopy::showsPermissionRow(NotificationAuthorization::denied));
}

} // namespace
