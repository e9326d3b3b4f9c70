#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// Which Homebrew cask, if any, installed an application. The catalogue of
// installed casks is learnt once per process, from the Caskroom folders and
// from the list the brew tool prints, and kept until the process ends.
namespace HomebrewCasks {

struct Catalog {
    QHash<QString, QString> byPath; // standardised bundle path -> token
    QHash<QString, QString> byName; // lower-cased bundle name ("foo.app") -> token
    QSet<QString> tokens;           // every known cask token
    bool operator==(const Catalog&) const = default;
};

// Where the catalogue is learnt from.
struct Locations {
    QStringList caskrooms;         // tried in order
    QStringList brewExecutables;   // the first executable one is run
    QString home;                  // whose "Applications" folder a cask may copy into
    // The brew run holds the catalogue lock; a stalled brew must not stall
    // every lookup, so it is ended after this long and counts as failed.
    std::chrono::milliseconds brewTimeLimit{20000};

    // The fixed Homebrew locations and the current user's home folder.
    static Locations standard();
};

// The cask token of the application at `appPath`, or nothing. The first call
// of the process builds the catalogue from the standard locations and blocks
// until it is done; later calls only look up. Safe on any thread.
std::optional<QString> token(const QString& appPath);

// The same lookup in a given catalogue.
std::optional<QString> token(const QString& appPath, const Catalog& catalog);

// The process-wide catalogue, built on first use.
Catalog catalog();

// Builds a catalogue from the given locations (runs brew when one is found).
Catalog scan(const Locations& locations);

// The application bundles inside a cask folder, bundles not descended into.
QStringList apps(const QString& folder);

// Where a cask may have installed a bundle of this name.
QStringList applicationDestinations(const QString& bundleName, const QString& home);

// The tokens brew lists as installed casks, or nothing when the run fails.
std::optional<QStringList> brewCasks(const QString& executable, std::chrono::milliseconds timeLimit);

} // namespace HomebrewCasks
