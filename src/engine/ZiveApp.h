#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QString>

#include <optional>

// One installed application as the Uninstall screen lists it. Built by the
// application-list parser or the Uninstall store's own scan, never decoded
// from JSON directly.
struct ZiveApp {
    QString name;
    QString bundleId;      // empty when unknown
    QString source;        // where it came from, as the builders word it
    bool ownedByAdministrator = false; // removal then goes through Finder
    QString uninstallName; // the engine's name for it, empty when none
    QString path;          // the bundle's path, empty when unknown
    QString size;          // for display
    QString version;       // empty when unknown
    std::optional<QDateTime> lastUsedDate;

    // The row's key: the path, else "bundle:" and the bundle identifier,
    // else "name:" and the name. Selection, focus and previews use it.
    QString id() const;
    // "5 min. ago", "in 2 days"; "—" when never used or unknown.
    QString lastUsedLabel() const;
    QString lastUsedLabel(const QDateTime& now) const;
    // One or two letters for the placeholder icon: "Disk Tool Pro" -> "DT",
    // "Notes" -> "No".
    QString monogram() const;

    bool operator==(const ZiveApp&) const = default;
};

size_t qHash(const ZiveApp& app, size_t seed = 0);
