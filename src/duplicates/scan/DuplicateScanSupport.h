/*
 * Turns a stat result into the Listed record that the walk's root check and the re-verification
 * judge, and holds the package extensions the walk consults. The stat does not follow links, so a
 * link is described as itself. The dataless flag comes from the storage probe, not from stat.
 */
#pragma once

#include "duplicates/scan/DuplicateScan.h"
#include "platform/DirectoryLister.h"
#include "platform/FileStorageTraits.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

#include <sys/stat.h>

// Small helpers the duplicate scan's sources share.
namespace DuplicateScanSupport {

inline DuplicateScan::Listed listedOf(const struct stat& st)
{
    DuplicateScan::Listed listed;
    // The type is a number within the mask, not a set of flags: a link's 0120000 contains a
    // regular file's 0100000, so only equality tells them apart.
    const unsigned type = st.st_mode & S_IFMT;
    listed.folder = type == S_IFDIR;
    listed.regular = type == S_IFREG;
    listed.symlink = type == S_IFLNK;
    listed.links = std::uint64_t(st.st_nlink);
    listed.device = std::uint64_t(st.st_dev);
    listed.inode = std::uint64_t(st.st_ino);
    listed.size = std::int64_t(st.st_size);
    // 10 s and 500000000 ns become 10.5; for present-day times a double cannot hold every
    // nanosecond.
    listed.modified = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
    return listed;
}

inline std::optional<DuplicateScan::Listed> statusOf(const QByteArray& native, const FileStorageTraits::Probe& traits,
                                                     const QString& path)
{
    struct stat st {};
    if (native.isEmpty() || DirectoryLister::statNoFollow(std::string(native.constData(), size_t(native.size())), &st) != 0)
        return std::nullopt;
    DuplicateScan::Listed listed = listedOf(st);
    listed.dataless = traits.dataless(path);
    return listed;
}

// Folders of these extensions are packages: one item, never walked into.
inline const QSet<QString>& packageExtensions()
{
    // Lower case and without the dot, because the walk looks up the lowercased text after the last
    // dot.
    static const QSet<QString> extensions{QStringLiteral("app"), QStringLiteral("photoslibrary"),
                                          QStringLiteral("musiclibrary"), QStringLiteral("fcpbundle"),
                                          QStringLiteral("logicx")};
    return extensions;
}

} // namespace DuplicateScanSupport
