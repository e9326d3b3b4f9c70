#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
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

// How old the running programs a mover judges an item by may be, unless a
// process has started since they were read.
inline constexpr std::chrono::milliseconds programsFreshFor{100};

// A mover's last check before each item, on the moving thread (the process
// table is never read on the GUI thread): an item that became protected since
// the listing stays. The running programs' paths are read with the first item
// and again just before any later one whenever a process has started since
// the last reading (the table lists an identifier it did not) or that reading
// is older than `programsFreshFor`: a program started from an item while the
// move runs keeps it in place, and one a running process turned into (exec)
// does so once that short while has passed. Between readings an item costs
// one listing of the table's folder. Any thread, one item at a time.
std::function<bool(const QString& path)> mayMove(const QString& home);

} // namespace ListingProtection
