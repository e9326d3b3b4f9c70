#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The vocabulary every leftover search shares: the Library folders searched,
// the Library roots, the name suffixes and their stem rule, and the host
// tokens of per-machine files.
namespace AppLeftovers {

struct LibraryFolder {
    QString directory; // relative to a Library root; may contain "/"
    QString category;  // the label shown to the user
    bool personal = false;
    bool needsFullDiskAccess = false;
    bool operator==(const LibraryFolder&) const = default;
};

// The 15 folders, in search order.
const QList<LibraryFolder>& libraryFolders();

// ".savedState", ".binarycookies", ".plist", ... in the order they are tried.
const QStringList& nameSuffixes();

// The home folder's Library (normalised), then "/Library"; only the former
// while a fixture home is set. `home` is an absolute path.
QStringList libraryRootPaths(const QString& home);

// The name without the first known suffix that ends it (letter case ignored
// in the test, kept in the result); at most one suffix goes.
QString stem(const QString& name);

// Five "-"-separated pieces of 8, 4, 4, 4 and 12 hexadecimal digits.
bool isUUID(const QString& text);

// A UUID, or exactly 12 hexadecimal digits.
bool isHostToken(const QString& text);

} // namespace AppLeftovers
