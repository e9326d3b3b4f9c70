#include "junk/rules/RunningAppProbe.h"
#include "junk/rules/SystemJunkClassifier.h"
#include "platform/ProcessTable.h"
#include "platform/RunningProcesses.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

// A stand-in process file system: one folder per process with its
// executable link, short name and, when given, the environment it started
// with (NUL-separated).
void addProcess(const QString& root, int pid, const QString& executable, const QByteArray& comm,
                const QByteArray& environment = {})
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
    if (!environment.isEmpty()) {
        QFile started(folder + QStringLiteral("/environ"));
        ASSERT_TRUE(started.open(QIODevice::WriteOnly));
        started.write(environment);
    }
}

QByteArray startedWith(std::initializer_list<const char*> entries)
{
    QByteArray bytes;
    for (const char* entry : entries)
        bytes.append(entry).append('\0');
    return bytes;
}

struct SourceReset {
    ~SourceReset() { RunningAppProbe::setFixtureSource({}); }
};

} // namespace

TEST(RunningProcesses, ListsProgramProcessesInIdentifierOrder)
{
    TestEnvironment::ThrowawayFolder root;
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

    // The programs alone are the same ones; every process is listed, whoever owns it.
    QStringList programs = RunningProcesses::programsOf(::getuid(), root.path());
    programs.sort();
    EXPECT_EQ(programs, (QStringList{QStringLiteral("/opt/Editor/editor"), QStringLiteral("/usr/bin/gone"),
                                     QStringLiteral("/usr/bin/long-named-program-x")}));
    EXPECT_TRUE(RunningProcesses::programsOf(::getuid() + 1, root.path()).isEmpty());
    EXPECT_EQ(ProcessTable::processes(root.path()), (std::vector<pid_t>{31, 40, 41, 200}));
    EXPECT_FALSE(ProcessTable::processes(root.path() + QStringLiteral("/missing")));
}

TEST(RunningProcesses, ReadsWhatEachProcessWasLaunchedAs)
{
    TestEnvironment::ThrowawayFolder root;
    ASSERT_TRUE(root.isValid());
    addProcess(root.path(), 10, QStringLiteral("/app/lib/firefox/firefox"), "firefox",
               startedWith({"HOME=/home/ann", "FLATPAK_ID=org.mozilla.firefox", "PATH=/app/bin"}));
    addProcess(root.path(), 11, QStringLiteral("/snap/spotify/80/usr/share/spotify/spotify"), "spotify",
               startedWith({"SNAP_NAME=spotify", "SNAP_REVISION=80"}));
    addProcess(root.path(), 12, QStringLiteral("/usr/bin/nautilus"), "nautilus",
               startedWith({"GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.Nautilus.desktop", "GIO_LAUNCHED_DESKTOP_FILE_PID=12", "XFLATPAK_ID=no", "SNAP_NAME="}));
    addProcess(root.path(), 13, QStringLiteral("/usr/bin/plain"), "plain"); // no environment readable

    const std::vector<RunningProcess> listed = RunningProcesses::ownedBy(::getuid(), root.path());
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].flatpakId, QStringLiteral("org.mozilla.firefox"));
    EXPECT_EQ(listed[1].snapName, QStringLiteral("spotify"));
    EXPECT_EQ(listed[2].desktopFileId, QStringLiteral("org.gnome.Nautilus"));
    EXPECT_EQ(listed[2].flatpakId, QString());
    EXPECT_EQ(listed[2].snapName, QString());
    EXPECT_EQ(listed[3], (RunningProcess{13, QStringLiteral("plain"), QStringLiteral("/usr/bin/plain")}));
}

// The environment is read as it was written up to its first mebibyte, in
// one piece however large: a variable set twice counts as last set, one set
// empty leaves the value before it, one cut by the limit is read as far as
// it goes, and one past the limit is not read.
TEST(RunningProcesses, ReadsTheLaunchEnvironmentUpToItsFirstMebibyte)
{
    TestEnvironment::ThrowawayFolder root;
    ASSERT_TRUE(root.isValid());
    const auto entries = [](const QByteArrayList& list) -> QByteArray { return list.join('\0') + '\0'; };
    const QByteArray filler = "FILLER=" + QByteArray(40000, 'x');
    addProcess(root.path(), 20, QStringLiteral("/usr/bin/twice"), "twice",
               entries({filler, "FLATPAK_ID=org.example.First", filler, filler, "FLATPAK_ID=org.example.Second",
                        "FLATPAK_ID=", "SNAP_NAME=  spaced\t", filler}));
    const qsizetype limit = qsizetype(1) << 20;
    const QByteArray early = "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Early.desktop";
    const QByteArray cut = "FLATPAK_ID=org.example.Cut";
    // The padding puts "FLATPAK_ID=org." just before the limit.
    const QByteArray padding = "PAD=" + QByteArray(limit - early.size() - 2 - 15 - 4, 'p');
    addProcess(root.path(), 21, QStringLiteral("/usr/bin/huge"), "huge",
               entries({early, padding, cut, "SNAP_NAME=org.example.Late"}));

    const std::vector<RunningProcess> listed = RunningProcesses::ownedBy(::getuid(), root.path());
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].flatpakId, QStringLiteral("org.example.Second"));
    EXPECT_EQ(listed[0].snapName, QStringLiteral("spaced"));
    EXPECT_EQ(listed[1].desktopFileId, QStringLiteral("org.example.Early"));
    EXPECT_EQ(listed[1].flatpakId, QStringLiteral("org."));
    EXPECT_EQ(listed[1].snapName, QString());
}

// Without bundle identifiers, what a process was launched as stands in for
// one, so the caches of running applications stay protected outside fixture
// mode too; the executable's name always counts.
TEST(RunningAppProbe, ProcessTableGivesIdentifiersPathsAndNames)
{
    TestEnvironment::ThrowawayFolder root;
    ASSERT_TRUE(root.isValid());
    addProcess(root.path(), 10, QStringLiteral("/opt/Editor/editor"), "editor");
    addProcess(root.path(), 11, QStringLiteral("/opt/Editor/editor"), "editor");
    addProcess(root.path(), 12, QStringLiteral("/app/lib/firefox/firefox"), "firefox",
               startedWith({"FLATPAK_ID=org.mozilla.firefox", "GIO_LAUNCHED_DESKTOP_FILE=/x/org.mozilla.firefox.desktop"}));
    addProcess(root.path(), 13, QStringLiteral("/snap/spotify/80/spotify"), "spotify",
               startedWith({"SNAP_NAME=Spotify"}));

    const RunningAppSnapshot snapshot = RunningAppProbe::fromProcessTable(root.path());
    // Each instance contributes its identifiers, each once per process.
    EXPECT_EQ(snapshot.bundleIDs,
              (QStringList{QStringLiteral("editor"), QStringLiteral("editor"), QStringLiteral("org.mozilla.firefox"),
                           QStringLiteral("firefox"), QStringLiteral("Spotify")}));
    EXPECT_EQ(snapshot.namesByBundleID,
              (QHash<QString, QString>{{QStringLiteral("editor"), QStringLiteral("editor")},
                                       {QStringLiteral("org.mozilla.firefox"), QStringLiteral("firefox")},
                                       {QStringLiteral("firefox"), QStringLiteral("firefox")},
                                       {QStringLiteral("Spotify"), QStringLiteral("spotify")}}));
    // Two instances: the path twice, one name.
    EXPECT_EQ(snapshot.bundlePaths.mid(0, 2), (QStringList{QStringLiteral("/opt/Editor/editor"), QStringLiteral("/opt/Editor/editor")}));
    EXPECT_EQ(snapshot.bundlePaths.size(), 4);
    EXPECT_EQ(snapshot.namesByPath.value(QStringLiteral("/opt/Editor/editor")), QStringLiteral("editor"));

    // What the rules then protect: the sandboxed application's data and the
    // caches named after a running program.
    const QString home = QStringLiteral("/home/ann");
    const QStringList paths = {home + QStringLiteral("/.var/app/org.mozilla.firefox/cache/data"),
                               home + QStringLiteral("/.cache/editor/index"),
                               home + QStringLiteral("/snap/spotify/common/.cache/x"),
                               home + QStringLiteral("/.cache/other/x")};
    EXPECT_EQ(SystemJunkClassifier::pathsBlockedByRunningApps(paths, snapshot.bundleIDs, snapshot.bundlePaths, home),
              paths.mid(0, 3));
}

TEST(RunningAppProbe, RealTableIncludesThisProcess)
{
    const RunningAppSnapshot snapshot = RunningAppProbe::current();
    EXPECT_TRUE(snapshot.bundlePaths.contains(QCoreApplication::applicationFilePath()));
}

// A program that has ended no longer runs, even before its parent reaps it:
// a force-quit application must not hold its own bundle as busy.
TEST(RunningProcesses, AnEndedProgramIsNotListedBeforeItIsReaped)
{
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const auto listed = [child] {
        const std::vector<RunningProcess> processes = RunningProcesses::ownedBy(::getuid());
        return std::any_of(processes.cbegin(), processes.cend(),
                           [child](const RunningProcess& process) { return process.pid == child; });
    };
    EXPECT_TRUE(listed());
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Ended and not yet reaped: the table still holds it, as a zombie.
    const auto zombie = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        return stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z ");
    };
    EXPECT_TRUE(TestEnvironment::pollUntil(zombie));
    EXPECT_FALSE(listed());
    ::waitpid(child, nullptr, 0);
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
    simulated.bundlePaths = {QStringLiteral("/opt/Editor/editor")};
    EXPECT_EQ(RunningAppProbe::programPaths(), simulated.bundlePaths);

    // A source without simulation lets the system answer, the programs alone
    // as the whole snapshot names them.
    RunningAppProbe::setFixtureSource([]() -> std::optional<RunningAppSnapshot> { return std::nullopt; });
    EXPECT_TRUE(RunningAppProbe::current().bundlePaths.contains(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(RunningAppProbe::programPaths().contains(QCoreApplication::applicationFilePath()));
}
