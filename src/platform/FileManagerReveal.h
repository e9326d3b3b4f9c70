#pragma once

#include <QString>
#include <QStringList>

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

// Starts the request and returns at once; nothing is reported back.
void reveal(const QStringList& paths);

} // namespace FileManagerReveal
