#pragma once

#include <QString>
#include <QStringList>

class Preferences;

// Carries the earlier product's data folder and three of its settings over
// to this program, once. Every failure inside is ignored: the next step
// still runs and nothing is reported.
//
// Copies keep symbolic links as links (never followed), never replace an
// existing file or folder, and never write through a link: a destination
// folder that is a link, or lies below one, is left alone, so nothing is
// written outside the home.
namespace LegacyMigration {

// "showMenuBarHUD", "statusInterval", "ziveBinaryPath", in this order.
const QStringList& preferenceKeys();

// The marker of a finished migration, "larkspan.migratedFromVesk".
QString markerKey();

// The earlier product's bundle identifier (names its preferences file).
QString earlierBundleIdentifier();

// <home>/Library/Application Support/Vesk and .../Larkspan.
QString earlierDataFolder(const QString& home);
QString dataFolder(const QString& home);
// <home>/Library/Preferences/<bundle id>.plist of the earlier product and of
// this program.
QString earlierPreferencesFile(const QString& home);
QString ownPreferencesFile(const QString& home);

// Copies the earlier data folder: whole when this program has none yet,
// otherwise only the direct entries this program's folder lacks.
void copyApplicationSupport(const QString& home);

// Copies each of preferenceKeys() that `defaults` lacks and the earlier
// preferences file holds, unconverted.
void copyPreferences(const QString& home, Preferences& defaults);

// Outside fixture mode: unless `defaults` holds the marker as true, copies
// the data folder and the settings, then sets the marker, whether or not
// anything was found.
void migrateOnce(const QString& home, Preferences& defaults);

// The whole migration for a fixture home, kept entirely under that home:
// its marker lives in this program's own preferences file there.
void migrateConfined(const QString& home);

} // namespace LegacyMigration
