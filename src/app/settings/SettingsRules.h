#pragma once

#include "system/runtime/SystemAccess.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The Settings window's decisions, as pure functions.
namespace SettingsRules {

inline constexpr double kDefaultStatusInterval = 2;

// The interval the slider shows for a stored "statusInterval": the stored
// number when it is one from 1 to 10 seconds, else the default. Text, NaN,
// infinity and out-of-range values never reach an integer conversion.
double shownStatusInterval(const QVariant& stored);

// The value a slider hands back, made safe to store and push: rounded to the
// slider's whole-second steps and kept within 1 to 10; NaN gives the default.
double clampedStatusInterval(double seconds);

// "Every N second(s). Lower is smoother; higher uses less CPU." with N the
// interval truncated to whole seconds.
QString intervalLine(double seconds);

// The engine's version line and whether a version is known (present, even
// when empty): a known version colours the line as text, an unknown one
// orange.
struct VersionLine {
    QString text;
    bool known = false;
    bool operator==(const VersionLine&) const = default;
};
VersionLine versionLine(const std::optional<QString>& version);

// The "Installed" pill shows when the engine is installed or a non-empty
// version is known.
bool showsInstalledPill(bool installed, const std::optional<QString>& version);

// A permission pill: its text and its design tone.
struct Pill {
    QString text;
    QString tone;
    bool operator==(const Pill&) const = default;
};
Pill fullDiskAccessPill(FullDiskAccess access);
Pill downloadsDesktopPill(bool granted);

// What the engine chooser decides about a chosen path.
enum class EngineChoice { accepted, missing, folder, notExecutable };

// What the chooser needs to know about a path, after following links.
struct PathFacts {
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isExecutable = false;
};
PathFacts pathFacts(const QString& path);

// Only an existing regular file with an execute bit is accepted; a folder,
// a link to a folder and a plain file are refused.
EngineChoice engineChoice(const PathFacts& facts);
// The line shown under the buttons for a refusal; empty when accepted.
QString refusal(EngineChoice choice);

} // namespace SettingsRules
