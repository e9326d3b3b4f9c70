#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// A folder tree made at random from a seed whose names are bytes of every
// kind a file system takes, UTF-8 or not. Below its root lies one folder for
// each name of `names()` (the first one holds 1 MiB), then files, folders,
// hard links, symbolic links and pipes under names drawn from the same list.
// It lives in a temporary folder and is removed by its bytes when it goes
// (QTemporaryDir cannot remove a name it cannot decode).
class OddNameTree {
public:
    explicit OddNameTree(unsigned seed);
    ~OddNameTree();
    OddNameTree(const OddNameTree&) = delete;
    OddNameTree& operator=(const OddNameTree&) = delete;

    // A name beginning with a byte-order mark (UTF-8 that decoding drops), a
    // lone 0xFF, an overlong sequence, a name valid in Latin-1 only, a
    // sequence cut short, a lone surrogate, two names shown alike, a valid
    // name that shows as the others do, and plain ones.
    static const std::vector<QByteArray>& names();

    bool built() const { return m_built; } // false (and a test failure) when it could not be made
    QString root() const { return m_root; }
    QByteArray nativeRoot() const;

    // Everything made below the root, by its bytes.
    const std::vector<QByteArray>& items() const { return m_items; }
    // Regular files made (a further hard link is not another file).
    qint64 files() const { return m_files; }
    // Space held by the folders below the root, and by the symbolic links
    // (du counts both; walks that add up files count neither).
    qint64 folderBytes() const;
    qint64 linkBytes() const;

private:
    QString m_root;
    bool m_built = false;
    std::vector<QByteArray> m_items;
    std::vector<QByteArray> m_folders;
    std::vector<QByteArray> m_links;
    qint64 m_files = 0;
};

// What `du -s -x -B1` reports for the path (allocated bytes, the path itself
// included, hard links once; with `everyLink`, -l: each link counted); none
// when du cannot be run here.
std::optional<qint64> diskUsage(const QString& path, bool everyLink = false);
