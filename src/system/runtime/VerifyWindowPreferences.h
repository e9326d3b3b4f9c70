#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// The verification build (the program's bundle identifier with ".verify")
// run with a fixture home keeps its window frames and three settings inside
// that fixture instead of in the user's real settings, so a verification run
// never disturbs the user's own windows or choices.
//
// It works as a route of the Preferences facade: once installed, reads and
// writes of the handled keys (every key beginning with "NSWindow", and
// "showMenuBarHUD", "statusInterval", "ziveBinaryPath") go to a property-list
// file in the fixture home, <home>/Library/Preferences/<bundle id>.verify.plist;
// every other key still reaches the real settings. Installed at most once per
// process and never removed; a later install with another home only changes
// the file used.
//
// Every function may be called from any thread. The lock guards only the
// installed flag and the fixture home, and is released before any file is
// read or written.
namespace VerifyWindowPreferences {

// The verification build's bundle identifier.
QString verificationBundleIdentifier();

// True exactly when the identifier is the verification build's and a fixture
// home is present.
bool shouldInstall(const std::optional<QString>& bundleID, const std::optional<QString>& fixture);

// Routes the handled keys into the home's preferences file when
// shouldInstall() allows it; otherwise does nothing.
void install(const std::optional<QString>& bundleID, const std::optional<QString>& home);

// install() for this process: its bundle identifier and the runtime's
// fixture home. Whether the route is installed afterwards. Called first of
// all at start, so that every later settings read sees the route.
bool installFromProcess();

// The identifier this process runs under: the application's desktop file
// name (its application id) when the application object has one, else the
// program's own bundle identifier.
QString processBundleIdentifier();

bool isInstalled();

// Whether the key belongs in the fixture's file.
bool isHandledKey(const QString& key);

// <home>/Library/Preferences/<bundle id>.verify.plist
QString preferencesFilePath(const QString& home);

// Stores one value in the home's preferences file; an invalid value removes
// the key. A file that cannot be read counts as empty; a failed write is
// ignored (the value is lost).
void write(const QString& home, const QString& key, const QVariant& value);

// One value of the home's preferences file; invalid when the file or the key
// is missing.
QVariant value(const QString& home, const QString& key);

// Tests only: removes the route and forgets the home.
void resetForTesting();

} // namespace VerifyWindowPreferences
