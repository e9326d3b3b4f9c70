#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The shared protection rules as a screen that lists files or folders for
// the Trash asks them: each item judged within the folder that holds it, at
// the listing and again just before it moves.
namespace ListingProtection {

// What the rules need besides an item's path: the home they judge for and
// the running programs. Blocks (the process table is read): never on the GUI
// thread.
struct Facts {
    QString home;
    QStringList runningBundles;
    static Facts read(const QString& home);
};

// Whether the rules keep the item at `path` in place (an active swap file
// or a folder holding one, a running program, a bundle, another volume, a
// folder of the home...). Reads the file system; any thread, though the swap
// table is read afresh only off the GUI thread.
bool keepsInPlace(const QString& path, const Facts& facts);

// A mover's last check before each item: the facts are read on the moving
// thread with its first item (the process table is never read on the GUI
// thread), and an item that became protected since the listing stays.
std::function<bool(const QString& path)> mayMove(const QString& home);

} // namespace ListingProtection
