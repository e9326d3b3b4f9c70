#pragma once

#include "leftovers/AppIdentity.h"
#include "leftovers/LeftoverFinder.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// What applications that are gone left in the Library folders: entries whose
// name carries a bundle identifier that no installed application knows,
// shared and Apple material left out, every survivor judged by the leftover
// path guard. Nothing is moved here.
namespace AppLeftovers {

// Name components of a group container a vendor shares among applications.
const QSet<QString>& vendorPoolComponents();

// Sorted by identifier, then path; every item with high confidence.
QList<LeftoverItem> orphanItems(const QString& home, const QList<AppIdentity>& installed);

// The bundle identifier a name (without its suffix) carries, if any.
std::optional<QString> bundleIdentifier(const QString& stemText);

// At least three dot-separated parts, each a letter then letters, digits, "-"
// or "_" (ASCII): the parts re-joined with ".".
std::optional<QString> validatedBundleID(const QString& text);

// Ten letters or digits in the first part, equal to an installed team.
bool belongsToInstalledTeam(const QString& name, const QList<AppIdentity>& installed);

bool isSharedGroupContainer(const QString& raw, const QString& stripped, const QString& identifier,
                            const std::optional<QString>& folder);

// Whether the application registry knows the identifier (never in fixture
// mode or under unit tests).
bool isBundleInstalled(const QString& identifier);

// This program's own identifier or one below it ("<own>.verify"), case
// ignored: the program is always installed, wherever it runs from.
bool isOwnIdentifier(const QString& identifier);

// The identifiers installed applications answer to, lower-cased: each one's
// matchIDs and untickedBundleIDs.
QSet<QString> knownIdentifiers(const QList<AppIdentity>& installed);

// The identifiers one form of a name (whole, or without its suffix) may stand
// for, as written: the text without a group prefix, and the bundle identifier
// derived from it when that differs. A name is tested in both forms, since an identifier may
// itself end like a suffix ("com.vendor.editor.app").
QStringList identifierForms(const QString& text);

} // namespace AppLeftovers
