/*
 * Tests how helper programs are found, started and reported when they fail to start. Small shell
 * scripts in throwaway folders stand in for the real tools. Where a child runs detached, it writes
 * what it sees of its own session, folder or streams to a file, and the test waits for that file
 * and compares. PathTrap changes PATH for the whole process while it lives, and the reveal hook is
 * likewise shared, so both are put back.
 */
#include "platform/ChildProcess.h"
#include "support/TestEnvironment.h"
#include "platform/DefaultApplication.h"
#include "platform/FileManagerReveal.h"
#include "platform/SystemMonitor.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>

#include <unistd.h>

namespace {

// Writes an executable script into the folder.
QString script(const TestEnvironment::ThrowawayFolder& dir, const QString& name, const QByteArray& body)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body);
    // Closed before anyone runs it: Linux refuses to execute a file that is still open for
    // writing.
    file.close();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

// Waits, without sleeping blindly, until a file the child writes is complete.
QByteArray waitForFile(const QString& path)
{
    QDeadlineTimer deadline(TestEnvironment::patience());
    while (!deadline.hasExpired()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray content = file.readAll();
            // The final newline marks the content as complete. On a time-out the result is empty,
            // which splits into a single line and so fails the callers' line-count checks.
            if (content.endsWith('\n'))
                return content;
        }
        QThread::msleep(5);
    }
    return {};
}

// PATH points at a folder with tools of the same names: none may be taken.
class PathTrap {
public:
    PathTrap() : m_old(qgetenv("PATH"))
    {
        for (const char* name : {"xdg-open", "dbus-send"})
            script(m_dir, QString::fromLatin1(name), "#!/bin/sh\nexit 0\n");
        qputenv("PATH", QFile::encodeName(m_dir.path()));
    }
    // The destructor body runs before the members are destroyed, so PATH no longer names the
    // folder when m_dir goes.
    ~PathTrap() { qputenv("PATH", m_old); }
    QString folder() const { return m_dir.path(); }

private:
    TestEnvironment::ThrowawayFolder m_dir;
    QByteArray m_old;
};

TEST(ChildLaunch, AScriptWithoutItsInterpreterSaysSo)
{
    TestEnvironment::ThrowawayFolder dir;
    // The script itself exists, yet the system reports ENOENT for its missing interpreter, the
    // same code as for a missing program. The description therefore has to look into the file, and
    // it must name the interpreter without its "-x" argument.
    const QString path = script(dir, "tool", "#!/nonexistent/interpreter -x\necho hi\n");
    ChildProcess::Request request;
    request.program = path;
    const ChildProcess::Result result = ChildProcess::run(request);
    EXPECT_FALSE(result.launched);
    EXPECT_EQ(result.launchError, ENOENT);
    EXPECT_EQ(ChildProcess::describeLaunchError(result.launchError, path),
              QStringLiteral("The file \u201ctool\u201d needs the interpreter \u201c/nonexistent/interpreter\u201d, "
                             "which doesn\u2019t exist."));

    // A missing program is still a missing file.
    EXPECT_EQ(ChildProcess::describeLaunchError(ENOENT, dir.filePath("gone")),
              QStringLiteral("The file \u201cgone\u201d doesn\u2019t exist."));
    EXPECT_EQ(ChildProcess::scriptInterpreter(dir.filePath("gone")), QString());
    EXPECT_EQ(ChildProcess::scriptInterpreter(script(dir, "plain", "echo hi\n")), QString());
    // A space after "#!" is allowed and is not part of the path.
    EXPECT_EQ(ChildProcess::scriptInterpreter(script(dir, "spaced", "#! /bin/sh\n")), "/bin/sh");
}

TEST(ChildLaunch, ToolsComeFromTheFixedLocationsNeverFromPath)
{
    PathTrap trap;
    TestEnvironment::ThrowawayFolder dir;
    const QString real = script(dir, "xdg-open", "#!/bin/sh\nexit 0\n");
    QFile plain(dir.filePath("not-executable"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Each candidate before the last fails for a different reason: a bare name, although PATH has
    // an executable one, then a missing file, then a file without execute permission.
    EXPECT_EQ(ChildProcess::locateTool({"xdg-open", dir.filePath("missing"), plain.fileName(), real}), real);
    EXPECT_EQ(ChildProcess::locateTool({"xdg-open", "dbus-send"}), QString());

    // Without one at a fixed place there is no opener, whatever PATH holds.
    EXPECT_FALSE(DefaultApplication::openRequest("/tmp/a", {dir.filePath("missing")}).has_value());
    EXPECT_FALSE(FileManagerReveal::showItemsRequest({"/tmp/a"}, {dir.filePath("missing")}).has_value());
    for (const QString& location : DefaultApplication::openerLocations() + FileManagerReveal::dbusSendLocations()) {
        EXPECT_TRUE(QFileInfo(location).isAbsolute()) << location.toStdString();
        EXPECT_FALSE(location.startsWith(trap.folder()));
    }
    // The machine running the test may have no opener installed, so the default request is checked
    // only if there is one.
    if (const auto request = DefaultApplication::openRequest("/tmp/a")) {
        EXPECT_FALSE(request->program.startsWith(trap.folder()));
    }
    if (const auto request = FileManagerReveal::showItemsRequest({"/tmp/a"})) {
        EXPECT_FALSE(request->program.startsWith(trap.folder()));
    }
    for (const ChildProcess::Request& request : FileManagerReveal::openFoldersRequests({"/tmp/a"}))
        EXPECT_FALSE(request.program.startsWith(trap.folder()));

    // The file goes as a file URL, so a name like an option stays a name.
    const auto request = DefaultApplication::openRequest("/tmp/-rf x", {real});
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->program, real);
    EXPECT_EQ(request->arguments, QStringList{"file:///tmp/-rf%20x"});
}

TEST(ChildLaunch, ADetachedChildRunsInItsOwnSession)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString out = dir.filePath("out");
    ChildProcess::Request request;
    request.program = QStringLiteral("/bin/sh");
    // Field 6 of /proc/PID/stat is the session ID. The "sh" after the script fills $0, which makes
    // the output path $1. Writing to a .tmp file and renaming it means the waiting test never sees
    // half the output.
    request.arguments = {QStringLiteral("-c"), QStringLiteral("cut -d' ' -f6 /proc/$$/stat > \"$1.tmp\"; "
                                                              "pwd >> \"$1.tmp\"; mv \"$1.tmp\" \"$1\""),
                         QStringLiteral("sh"), out};
    request.workingDirectory = dir.path();
    // Starts at -1 so that the 0 expected below proves that startDetached wrote it.
    int error = -1;
    ASSERT_TRUE(ChildProcess::startDetached(request, &error));
    EXPECT_EQ(error, 0);
    const QList<QByteArray> lines = waitForFile(out).split('\n');
    ASSERT_GE(lines.size(), 2);
    bool ok = false;
    const pid_t session = lines[0].toInt(&ok);
    ASSERT_TRUE(ok) << lines[0].toStdString();
    EXPECT_NE(session, ::getsid(0));
    // Both sides are made canonical, since pwd and the folder object may spell the same place
    // differently when symbolic links are involved.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(lines[1])).canonicalFilePath(), QFileInfo(dir.path()).canonicalFilePath());

    // Even for a detached child, a program that cannot be started is reported to the caller, with
    // its error code.
    request.program = dir.filePath("missing");
    EXPECT_FALSE(ChildProcess::startDetached(request, &error));
    EXPECT_EQ(error, ENOENT);
}

// The system monitor outlives us: it is started detached like every child
// that does, in its own session, holding none of our streams.
TEST(ChildLaunch, TheSystemMonitorStartsDetached)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString out = dir.filePath("out");
    // The script reads its stream links before the braces, because inside them descriptor 1 is
    // already redirected to the output file and would no longer show what the child was given.
    script(dir, SystemMonitor::candidates().last(),
           "#!/bin/sh\nout='" + QFile::encodeName(out) + "'\n"
           "o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2)\n"
           "{ cut -d' ' -f6 /proc/$$/stat; echo \"$o\"; echo \"$e\"; } > \"$out.tmp\"\n"
           "mv \"$out.tmp\" \"$out\"\n");
    EXPECT_FALSE(SystemMonitor::open(SystemMonitor::Launch::start, {dir.filePath("none")}));
    // The missing folder comes first again, so the search has to go on to the next one.
    ASSERT_TRUE(SystemMonitor::open(SystemMonitor::Launch::start, {dir.filePath("none"), dir.path()}));
    const QList<QByteArray> lines = waitForFile(out).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_NE(lines[0].toInt(), ::getsid(0));
    EXPECT_EQ(lines[1], "/dev/null");
    EXPECT_EQ(lines[2], "/dev/null");
}

TEST(ChildLaunch, ARevealHookTakesTheRequestInstead)
{
    QStringList seen;
    FileManagerReveal::setRevealHook([&](const QStringList& paths) { seen += paths; });
    FileManagerReveal::reveal({"/tmp/a", "/tmp/b"});
    FileManagerReveal::reveal({});
    // The hook holds a reference to the local list, so it must be gone before the test returns.
    // The empty request above must add nothing to that list.
    FileManagerReveal::setRevealHook({});
    EXPECT_EQ(seen, (QStringList{"/tmp/a", "/tmp/b"}));
}

} // namespace
