#pragma once

#include "platform/HostLayout.h"
#include "platform/MountTable.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/protection/SpaceMapProtection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <climits>
#include <cstdlib>

// Host layouts for the protection tests: a Mac whose volumes are placed by
// path alone (the paths need not exist), and a host whose mounts are a given
// list looked up on real paths, as the kernel's table would answer.
namespace PathFixtures {

// A QTemporaryDir template inside the unit-test folder, which lies directly
// in "/tmp" whatever TMPDIR says: the path rules protect other temporary
// places (/var/tmp lies in a system folder), and only there may the emptier
// delete under unit tests.
inline QString unitTestFolderTemplate(const char* name)
{
    return LarkspanRuntime::unitTestFixturesFolder() + QLatin1Char('/') + QLatin1String(name)
        + QStringLiteral("-XXXXXX");
}

// Writes a file, creating the folders above it.
inline bool touch(const QString& path, const QByteArray& content = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The same, failing the test when the file cannot be written.
inline void touchOrFail(const QString& path, const QByteArray& content = "x")
{
    ASSERT_TRUE(touch(path, content)) << qPrintable(path);
}

// "/Volumes/<name>" is its own volume; the system volume holds the sealed
// system folders; everything else is on the data volume.
inline HostLayout macLayout()
{
    HostLayout layout = HostLayout::macOS();
    layout.mountOf = [](const QString& path) {
        const QString f = SpaceMapProtection::folded(path);
        if (f.startsWith(QLatin1String("/volumes/")) && f.size() > 9) {
            const QString rest = SpaceMapProtection::lexical(path).mid(9);
            return MountTable::Lookup{MountTable::Lookup::Kind::Mounted,
                                      QStringLiteral("/Volumes/") + rest.section(QLatin1Char('/'), 0, 0)};
        }
        for (const char* root : {"/usr", "/bin", "/sbin", "/dev"})
            if (f == QLatin1String(root) || f.startsWith(QLatin1String(root) + QLatin1Char('/')))
                return MountTable::Lookup{MountTable::Lookup::Kind::Mounted, QStringLiteral("/")};
        if (f == QLatin1String("/") || (f.startsWith(QLatin1String("/system/"))
                                        && !f.startsWith(QLatin1String("/system/volumes/data"))))
            return MountTable::Lookup{MountTable::Lookup::Kind::Mounted, QStringLiteral("/")};
        return MountTable::Lookup{MountTable::Lookup::Kind::Mounted, QStringLiteral("/System/Volumes/Data")};
    };
    return layout;
}

// Mounts looked up like the kernel does (links followed), among `mounts`.
inline std::function<MountTable::Lookup(const QString&)> realPathMounts(const QStringList& mounts)
{
    return [mounts](const QString& path) {
        char buffer[PATH_MAX];
        if (!::realpath(QFile::encodeName(path).constData(), buffer))
            return MountTable::Lookup{errno == ENOENT || errno == ENOTDIR ? MountTable::Lookup::Kind::Missing
                                                                          : MountTable::Lookup::Kind::Failed,
                                      {}};
        QList<MountTable::Entry> entries;
        for (const QString& m : mounts)
            entries << MountTable::Entry{m, {}, {}};
        const QString found = MountTable::longestMountAbove(QFile::decodeName(buffer), entries);
        return MountTable::Lookup{MountTable::Lookup::Kind::Mounted, found};
    };
}

// A Linux host whose current home is /home/ann; `mounts` are its volumes
// (paths that do not exist answer the longest mount above them by text).
inline HostLayout linuxLayout(const QStringList& mounts, const QString& dataVolume)
{
    HostLayout layout = HostLayout::linuxHost(QStringLiteral("/home/ann"), QStringLiteral("ann"));
    layout.dataVolume = dataVolume;
    layout.mountOf = [mounts](const QString& path) {
        QList<MountTable::Entry> entries;
        for (const QString& m : mounts)
            entries << MountTable::Entry{m, {}, {}};
        return MountTable::Lookup{MountTable::Lookup::Kind::Mounted,
                                  MountTable::longestMountAbove(SpaceMapProtection::lexical(path), entries)};
    };
    return layout;
}

} // namespace PathFixtures
