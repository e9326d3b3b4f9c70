#pragma once

#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>

// A home folder for the Optimize tasks, made fresh for each test, with the
// files the tasks look at written where they look. Times are set against a
// fixed `now`, so a boundary holds to the second on any machine.
class OptimizeHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        ASSERT_TRUE(folder.isValid());
        home = QDir(folder.path()).filePath(QStringLiteral("home"));
        ASSERT_TRUE(QDir().mkpath(home));
        outside = QDir(folder.path()).filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(outside));
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // Fixture mode on this home: moves land in its .Trash, commands are recorded.
    void adoptAsFixture(const LarkspanRuntime::Environment& environment = {})
    {
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, environment);
    }

    QString at(const QString& relative) const { return home + QLatin1Char('/') + relative; }

    // Writes the bytes at the home-relative path, folders first.
    QString write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = relative.startsWith(QLatin1Char('/')) ? relative : at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
        file.write(bytes);
        return path;
    }
    QString folderAt(const QString& relative)
    {
        const QString path = at(relative);
        QDir().mkpath(path);
        return path;
    }
    QString link(const QString& relative, const QString& target)
    {
        const QString path = relative.startsWith(QLatin1Char('/')) ? relative : at(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(QFile::link(target, path)) << qPrintable(path);
        return path;
    }

    // Sets the item's modification time `seconds` before `now`.
    static void ageBy(const QString& path, const QDateTime& now, qint64 seconds)
    {
        const qint64 when = now.toSecsSinceEpoch() - seconds;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    static QByteArray xmlList(const QVariantMap& map) { return PropertyList::toXml(map); }
    static QByteArray binaryList(const QVariantMap& map) { return PropertyList::toBinary(map); }

    // The names of what landed in the fixture's Trash.
    QStringList trashed() const
    {
        QStringList names;
        for (const QString& name : QDir(at(QStringLiteral(".Trash"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            names.append(name.mid(37)); // after "<UUID>-"
        return names;
    }

    static bool present(const QString& path)
    {
        struct stat st {};
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    }

    const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
    TestEnvironment::ThrowawayFolder folder;
    QString home;
    QString outside;
};
