#include "junk/rules/RunningAppProbe.h"
#include "platform/RunningProcesses.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// A stand-in process file system: one folder per process with its
// executable link and short name.
void addProcess(const QString& root, int pid, const QString& executable, const QByteArray& comm)
{
    const QString folder = root + QLatin1Char('/') + QString::number(pid);
    ASSERT_TRUE(QDir().mkpath(folder));
    if (!executable.isEmpty()) {
        ASSERT_EQ(::symlink(QFile::encodeName(executable).constData(),
                            QFile::encodeName(folder + QStringLiteral("/exe")).constData()), 0);
    }
    QFile file(folder + QStringLiteral("/comm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(comm + '\n');
}

struct SourceReset {
    ~SourceReset() { RunningAppProbe::setFixtureSource({}); }
};

} // namespace

TEST(RunningProcesses, ListsProgramProcessesInIdentifierOrder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    addProcess(root.path(), 200, QStringLiteral("/opt/Editor/editor"), "editor");
    addProcess(root.path(), 31, QStringLiteral("/usr/bin/long-named-program-x"), "long-named-prog");
    addProcess(root.path(), 40, QString(), "kthreadd");                       // kernel thread
    addProcess(root.path(), 41, QStringLiteral("/usr/bin/gone (deleted)"), "gone");
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/self")));
    ASSERT_TRUE(QDir().mkpath(root.path() + QStringLiteral("/12x")));

    const std::vector<RunningProcess> listed = RunningProcesses::ownedBy(::getuid(), root.path());
    const std::vector<RunningProcess> expected = {
        {31, QStringLiteral("long-named-program-x"), QStringLiteral("/usr/bin/long-named-program-x")},
        {41, QStringLiteral("gone"), QStringLiteral("/usr/bin/gone")},
        {200, QStringLiteral("editor"), QStringLiteral("/opt/Editor/editor")},
    };
    EXPECT_EQ(listed, expected);
    EXPECT_TRUE(RunningProcesses::ownedBy(::getuid() + 1, root.path()).empty());
    EXPECT_TRUE(RunningProcesses::ownedBy(::getuid(), root.path() + QStringLiteral("/missing")).empty());
}

TEST(RunningAppProbe, ProcessTableGivesPathsAndNamesWithoutIdentifiers)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    addProcess(root.path(), 10, QStringLiteral("/opt/Editor/editor"), "editor");
    addProcess(root.path(), 11, QStringLiteral("/opt/Editor/editor"), "editor");

    const RunningAppSnapshot snapshot = RunningAppProbe::fromProcessTable(root.path());
    EXPECT_TRUE(snapshot.bundleIDs.isEmpty());
    EXPECT_TRUE(snapshot.namesByBundleID.isEmpty());
    // Two instances: the path twice, one name.
    EXPECT_EQ(snapshot.bundlePaths, (QStringList{QStringLiteral("/opt/Editor/editor"), QStringLiteral("/opt/Editor/editor")}));
    EXPECT_EQ(snapshot.namesByPath, (QHash<QString, QString>{{QStringLiteral("/opt/Editor/editor"), QStringLiteral("editor")}}));
}

TEST(RunningAppProbe, RealTableIncludesThisProcess)
{
    const RunningAppSnapshot snapshot = RunningAppProbe::current();
    EXPECT_TRUE(snapshot.bundlePaths.contains(QCoreApplication::applicationFilePath()));
}

TEST(RunningAppProbe, FixtureSourceAnswersExactlyWhenItHasASnapshot)
{
    SourceReset reset;
    RunningAppSnapshot simulated;
    simulated.bundleIDs = {QStringLiteral("com.example.editor"), QStringLiteral("com.example.editor")};
    int calls = 0;
    RunningAppProbe::setFixtureSource([&]() -> std::optional<RunningAppSnapshot> {
        ++calls;
        return simulated;
    });
    EXPECT_EQ(RunningAppProbe::current(), simulated);
    EXPECT_EQ(calls, 1);

    // A source without simulation lets the system answer.
    RunningAppProbe::setFixtureSource([]() -> std::optional<RunningAppSnapshot> { return std::nullopt; });
    EXPECT_TRUE(RunningAppProbe::current().bundlePaths.contains(QCoreApplication::applicationFilePath()));
}
