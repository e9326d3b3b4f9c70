/*
 * Keeps each rule's stored name and user-facing sentence in one constant table. Going from a rule
 * to its text indexes the table by the enum's value; going from a name back to a rule searches the
 * rows.
 */
#include "system/protection/SpaceMapRule.h"

#include <array>
#include <utility>

namespace {

struct RuleText {
    SpaceMapRule rule;
    // Plain ASCII, as it is read as Latin-1. Changing one makes text stored under the old name
    // read back as none.
    const char* name;
    const char* explanation;
};

// Sentences hold typographic apostrophes: kept as UTF-8.
constexpr std::array<RuleText, 10> kRules{{
    {SpaceMapRule::volumeRoot, "volumeRoot", "The volume itself stays in place."},
    {SpaceMapRule::systemLocation, "systemLocation", "System locations stay in place."},
    {SpaceMapRule::directoryRoot, "directoryRoot", "This folder stays in place. Items inside it can still be moved."},
    {SpaceMapRule::homeFolder, "homeFolder", "This folder stays in place. Items inside it can still be moved."},
    {SpaceMapRule::cloudRoot, "cloudRoot", "This cloud folder stays in place. Items inside it can still be moved."},
    {SpaceMapRule::otherUserHome, "otherUserHome", "Another person\u2019s home folder stays in place."},
    {SpaceMapRule::otherVolume, "otherVolume", "This item is on another volume."},
    {SpaceMapRule::ownApp, "ownApp", "Larkspan stays in place."},
    {SpaceMapRule::syntheticNode, "syntheticNode", "This is a summary of the disk, not a folder you can move."},
    {SpaceMapRule::runningAppPackage, "runningAppPackage",
     "This belongs to an app that is still open. Quit the app before moving it."},
}};

// Rows must stand in the enum's declaration order: volumeRoot is 0 and takes the first row,
// runningAppPackage is 9 and takes the last. The index is not range-checked, and a swapped row
// would silently give another rule's text.
const RuleText& entry(SpaceMapRule rule)
{
    return kRules[static_cast<std::size_t>(rule)];
}

} // namespace

QString toString(SpaceMapRule rule)
{
    return QString::fromLatin1(entry(rule).name);
}

std::optional<SpaceMapRule> spaceMapRuleFromString(const QString& text)
{
    // The match is exact and case-sensitive, so "volumeroot" or empty text gives none.
    for (const RuleText& r : kRules)
        if (text == QLatin1String(r.name))
            return r.rule;
    return std::nullopt;
}

QList<SpaceMapRule> allSpaceMapRules()
{
    QList<SpaceMapRule> rules;
    for (const RuleText& r : kRules)
        rules << r.rule;
    return rules;
}

QString explanation(SpaceMapRule rule)
{
    // The apostrophe in otherUserHome's sentence takes three bytes, which Latin-1 would show as
    // three wrong characters.
    return QString::fromUtf8(entry(rule).explanation);
}
