/*
 * Holds the decisions behind the Settings window, free of Qt objects and of state, so
 * SettingsModel can ask again whenever a value changes. Apart from pathFacts, which queries the
 * file system, results follow from the arguments. Choosing an engine runs through three steps in
 * order: pathFacts gathers what a path is, engineChoice judges it, and refusal turns the verdict
 * into a line of text.
 */
#include "app/settings/SettingsRules.h"

#include "app/settings/SettingsCopy.h"
#include "app/shell/StoredSettings.h"
#include "engine/BrandCopy.h"

#include <QFileInfo>

#include <cmath>

#include <sys/stat.h>
#include <unistd.h>

namespace SettingsRules {

namespace {

// Taken from StoredSettings so that the slider cannot store a value which the reading at launch
// would treat as out of range.
constexpr double kMinimum = StoredSettings::kMinimumStatusInterval;
constexpr double kMaximum = StoredSettings::kMaximumStatusInterval;

} // namespace

double shownStatusInterval(const QVariant& stored)
{
    // The same reading that puts the stored interval in force at launch.
    return StoredSettings::statusInterval(stored).value_or(kDefaultStatusInterval);
}

double clampedStatusInterval(double seconds)
{
    // NaN has to be caught first: its comparisons are all false, so std::clamp would hand it
    // straight back.
    if (std::isnan(seconds))
        return kDefaultStatusInterval;
    // Rounding comes before clamping, with halves going away from zero: 2.5 gives 3, 0.2 rounds to
    // 0 and is raised to 1, and infinity ends at 10.
    return std::clamp(std::round(seconds), kMinimum, kMaximum);
}

QString intervalLine(double seconds)
{
    // Only a value that survived shownStatusInterval or clampedStatusInterval
    // gets here; the guard keeps the conversion defined for any other.
    const double bounded = std::isfinite(seconds) ? std::clamp(seconds, 0.0, 1e6) : kDefaultStatusInterval;
    // Truncates, so 2.9 reads as 2; the bound of a million also fits where long has 32 bits.
    const long whole = long(std::trunc(bounded));
    return QStringLiteral("Every ") + QString::number(whole) + QStringLiteral(" second")
           + (whole == 1 ? QString() : QStringLiteral("s"))
           + QStringLiteral(". Lower is smoother; higher uses less CPU.");
}

VersionLine versionLine(const std::optional<QString>& version)
{
    VersionLine line{QStringLiteral("Cleanup engine"), version.has_value()};
    // A version text that itself mentions the engine is left off, though it still counts as known.
    // Otherwise "1.2" gives "Cleanup engine 1.2", while an empty version leaves the bare name.
    if (version && !version->isEmpty() && !BrandCopy::mentionsEngine(*version))
        line.text += QLatin1Char(' ') + *version;
    return line;
}

bool showsInstalledPill(bool installed, const std::optional<QString>& version)
{
    return installed || (version && !version->isEmpty());
}

Pill fullDiskAccessPill(FullDiskAccess access)
{
    switch (access) {
    case FullDiskAccess::Granted: return {QStringLiteral("Granted"), QStringLiteral("ok")};
    case FullDiskAccess::Denied: return {QStringLiteral("Not granted"), QStringLiteral("warn")};
    case FullDiskAccess::Unknown: return {QStringLiteral("Not confirmed"), QStringLiteral("muted")};
    }
    return {QStringLiteral("Not confirmed"), QStringLiteral("muted")};
}

Pill downloadsDesktopPill(bool granted)
{
    return granted ? Pill{QStringLiteral("Granted"), QStringLiteral("ok")}
                   : Pill{QStringLiteral("Not granted"), QStringLiteral("warn")};
}

PathFacts pathFacts(const QString& path)
{
    PathFacts facts;
    // A failing stat, as for a broken link or a folder that may not be searched, leaves all facts
    // false, so the path counts as missing.
    struct stat info {};
    // stat follows links, so a link to a folder counts as the folder.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return facts;
    facts.exists = true;
    facts.isDirectory = S_ISDIR(info.st_mode);
    facts.isRegularFile = S_ISREG(info.st_mode);
    // One execute bit for owner, group or others is enough; this does not ask whether the current
    // user may run the file.
    facts.isExecutable = (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
    return facts;
}

EngineChoice engineChoice(const PathFacts& facts)
{
    if (!facts.exists)
        return EngineChoice::missing;
    // Tested before the execute bits, since folders usually carry those too and should get their
    // own message.
    if (facts.isDirectory)
        return EngineChoice::folder;
    if (!facts.isRegularFile || !facts.isExecutable)
        return EngineChoice::notExecutable;
    return EngineChoice::accepted;
}

QString refusal(EngineChoice choice)
{
    switch (choice) {
    case EngineChoice::accepted: return {};
    case EngineChoice::missing: return SettingsCopy::refusedMissing();
    case EngineChoice::folder: return SettingsCopy::refusedFolder();
    case EngineChoice::notExecutable: return SettingsCopy::refusedNotExecutable();
    }
    return {};
}

} // namespace SettingsRules
