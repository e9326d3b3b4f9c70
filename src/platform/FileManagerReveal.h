#pragma once

#include "platform/ChildProcess.h"
#include "platform/DefaultApplication.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Shows items in the desktop's file manager. On Linux it asks the file
// manager's D-Bus interface to select the items; when no file manager
// answers, it opens the folders that hold them instead.
namespace FileManagerReveal {

// The file URLs the file manager is asked to select: every character that
// could end an item of dbus-send's list (",") or confuse a URL is escaped.
QStringList itemUrls(const QStringList& paths);

// The folders that hold the items, each once, in the order first met.
QStringList parentFolders(const QStringList& paths);

// The arguments of the dbus-send call that asks the file manager to select
// the items.
QStringList showItemsArguments(const QStringList& paths);

// Where the tools are looked for, in order (never through PATH).
QStringList dbusSendLocations();

// The waited-for run that asks the file manager to select the items; nullopt
// without dbus-send.
std::optional<ChildProcess::Request> showItemsRequest(const QStringList& paths,
                                                      const QStringList& locations = dbusSendLocations());

// The detached runs that open the folders holding the items when no file
// manager answers: one per folder that is a real folder (not a file, not a
// link), each given as a file URL; nothing for any other.
QList<ChildProcess::Request> openFoldersRequests(const QStringList& paths,
                                                 const QStringList& openerLocations = DefaultApplication::openerLocations());

// Starts the request and returns at once; nothing is reported back.
void reveal(const QStringList& paths);

// Takes every later reveal() instead of the file manager while installed
// (tests); an empty function removes it.
void setRevealHook(std::function<void(const QStringList& paths)> hook);

} // namespace FileManagerReveal
