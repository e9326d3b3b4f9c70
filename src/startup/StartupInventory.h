#pragma once

#include "startup/rules/StartupItems.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The installed applications that may own startup items: every ".app" bundle
// down to four folders below each application folder, read from its
// Info.plist. Reads files (and, when asked, code signatures): call it off the
// GUI thread. Stateless.
namespace StartupInventory {

// The bundles under AppLeftovers::applicationRoots(home), in that order.
QList<StartupItems::App> apps(const QString& home, bool readTeams);

// The same over the given application folders, in order. Each is listed by
// name down to four folders below it (hidden entries skipped, links other
// than ".app" entries not followed, no bundle entered); a ".app" entry is
// read, also through a link, from its Info.plist dictionary, which must name
// a bundle identifier. The first bundle found with an identifier wins; later
// ones with the same identifier are dropped. An application's name is
// CFBundleName, else CFBundleDisplayName, else the bundle's file name
// without ".app"; its team is read only when asked.
QList<StartupItems::App> apps(const QStringList& roots, bool readTeams);

// The team identifier of the application that holds the path (the path
// itself when no bundle holds it); none for an empty path or when no team is
// known.
std::optional<QString> teamID(const QString& path);

} // namespace StartupInventory
