#pragma once

#include "duplicates/DuplicatesStore.h"
#include "duplicates/rules/DuplicatePath.h"
#include "duplicates/scan/DuplicateScan.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

// What the store tests share: a support folder of their own in the test's
// home, real copies in it, and groups built from them.
namespace DuplicatesStoreTestSupport {

using TestEnvironment::s;

// Writes `content` at the path, making its folders first.
inline void put(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size());
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The copy as a scan records it: its status now and its full digest.
inline DuplicateFile recorded(const QString& path)
{
    const std::optional<DuplicateScan::Listed> listed = DuplicateScan::status(path);
    EXPECT_TRUE(listed.has_value()) << path.toStdString();
    if (!listed)
        return DuplicateFile{path};
    std::vector<unsigned char> buffer(1 << 20);
    const std::optional<QString> digest = DuplicateScan::digest(path.toUtf8(), listed->size, false, {}, buffer);
    EXPECT_TRUE(digest.has_value()) << path.toStdString();
    return DuplicateFile{path, listed->size, listed->modified, listed->device, listed->inode, digest.value_or(QString())};
}

// The same of a copy known by its path's bytes (a name that is not UTF-8
// has no text that finds it).
inline DuplicateFile recordedNative(const QByteArray& native)
{
    const DuplicatePath path = DuplicatePath::fromNative(native);
    const std::optional<DuplicateScan::Listed> listed = DuplicateScan::status(path);
    EXPECT_TRUE(listed.has_value()) << native.toStdString();
    if (!listed)
        return DuplicateFile{path};
    std::vector<unsigned char> buffer(1 << 20);
    const std::optional<QString> digest = DuplicateScan::digest(native, listed->size, false, {}, buffer);
    EXPECT_TRUE(digest.has_value()) << native.toStdString();
    return DuplicateFile{path, listed->size, listed->modified, listed->device, listed->inode, digest.value_or(QString())};
}

// Writes and reads a file by its path's bytes; reading answers nothing when
// no file is there.
inline void putNative(const QByteArray& native, const QByteArray& content)
{
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << native.toStdString();
    EXPECT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    ::close(fd);
}

inline QByteArray readNative(const QByteArray& native)
{
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    char buffer[1 << 16];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        content.append(buffer, qsizetype(got));
    ::close(fd);
    return content;
}

// A group of recorded copies.
inline DuplicateGroup groupOf(const QString& id, const QStringList& paths)
{
    DuplicateGroup group{id};
    for (const QString& path : paths)
        group.members << recorded(path);
    group.byteSize = group.members.isEmpty() ? 0 : group.members.first().byteSize;
    return group;
}

// A group of made-up copies of `bytes` each.
inline DuplicateGroup made(const QString& id, std::int64_t bytes, const QStringList& paths)
{
    DuplicateGroup group{id, bytes};
    for (const QString& path : paths)
        group.members << DuplicateFile{path, bytes, 1, 1, 1, QStringLiteral("digest")};
    return group;
}

template <typename T>
T waitFor(QFuture<T> future)
{
    EXPECT_TRUE(TestEnvironment::waitUntil([&future] { return future.isFinished(); }));
    if constexpr (!std::is_void_v<T>)
        return future.result();
}

// A scanner the test answers by hand, remembering what each scan was asked.
struct HandScanner {
    QList<std::shared_ptr<QPromise<DuplicatesStore::ScanAnswer>>> scans;
    QList<std::stop_token> tokens;
    QList<QStringList> roots;

    void install(DuplicatesStore::Functions& f)
    {
        f.scanner = [this](const QStringList& asked, DuplicateMinimum, std::stop_token stop) {
            auto promise = std::make_shared<QPromise<DuplicatesStore::ScanAnswer>>();
            promise->start();
            scans << promise;
            tokens << stop;
            roots << asked;
            return promise->future();
        };
    }
    void answer(DuplicatesStore& store, const DuplicatesStore::ScanAnswer& answer)
    {
        scans.last()->addResult(answer);
        scans.last()->finish();
        EXPECT_TRUE(TestEnvironment::waitUntil([&store] { return store.phase() != DuplicatesPhase::scanning; }));
    }
};

// A support folder of the test's own under the test home, gone with it.
class SupportFolder {
public:
    SupportFolder()
        : m_dir(TestEnvironment::home() + QStringLiteral("/support-XXXXXX"))
    {
        EXPECT_TRUE(m_dir.isValid());
    }
    QString path() const { return m_dir.path(); }
    QString file() const { return DuplicatesStore::foldersFile(path()); }
    QString operator/(const char* relative) const { return path() + QLatin1Char('/') + s(relative); }

private:
    TestEnvironment::ThrowawayFolder m_dir;
};

} // namespace DuplicatesStoreTestSupport
