/*
 * Checks how uninstall commands are moved from the installed engine to a staged, patched copy of
 * it. For uninstall, executable finds the script folder in the launcher's SCRIPT_DIR line, reads
 * brew.sh there and gives back a launcher in a cache folder named by the fingerprint of both; in
 * the other cases tried it gives back the launcher it was handed. The cache root override is
 * shared by the whole process, so a test that stages points it at a throwaway folder first and
 * clears it at the end. The last test takes the same path through ZiveCLI.
 */
#include "engine/Bash32UninstallLaunch.h"

#include "engine/UninstallList.h"
#include "engine/ZiveCLI.h"
#include "StandInEngine.h"
#include "support/TestEnvironment.h"
#include "support/WithoutCapabilities.h"

#include <gtest/gtest.h>

#include <QDirIterator>

#include <chrono>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using StandInEngine::readAll;
using StandInEngine::writeScript;
using TestEnvironment::ScopedEnv;
namespace Launch = Bash32UninstallLaunch;

const QStringList kList = {QStringLiteral("uninstall"), QStringLiteral("--list")};

// A small engine installation: a launcher whose SCRIPT_DIR line names its
// script folder, a brew.sh with the unguarded loop, other files, a hidden
// file and a link to a folder outside; the staging cache in its own folder.
struct Installation {
    // Declared first because root, prefix and the paths built on them are initialised from it, in
    // declaration order.
    TestEnvironment::ThrowawayFolder dir;
    QString root = dir.filePath(QStringLiteral("cache"));
    QString prefix = dir.filePath(QStringLiteral("engine"));
    QString launcher = prefix + QStringLiteral("/bin/mo");
    QString scripts = prefix + QStringLiteral("/libexec");
    QByteArray launcherText;
    // The loop line has to match vulnerableLoop() byte for byte, or nothing would be staged. Under
    // set -u, bash 3.2 reports an empty array expanded this way as an unbound variable, which the
    // guarded form avoids.
    QByteArray brewText = "#!/bin/bash\nlocal -a uniq=()\nfor existing in \"${uniq[@]}\"; do\n  :\ndone\n";

    // Without an argument the launcher names the script folder in double quotes. The two leading
    // blanks, the later SCRIPT_DIR=/later and the blank last line are there to show that just the
    // first assignment is rewritten and the rest is kept.
    explicit Installation(const QByteArray& scriptDirLine = {})
    {
        Launch::setCacheRootOverride(root);
        launcherText = "#!/bin/sh\n\n  " + (scriptDirLine.isEmpty() ? "SCRIPT_DIR=\"" + scripts.toUtf8() + "\"" : scriptDirLine)
            + "\nexec /bin/sh \"$SCRIPT_DIR/main.sh\" \"$@\"\nSCRIPT_DIR=/later\n\n";
        writeScript(launcher, launcherText);
        writeScript(scripts + QStringLiteral("/main.sh"), "echo main\n");
        writeScript(scripts + QStringLiteral("/lib/uninstall/brew.sh"), brewText);
        writeScript(scripts + QStringLiteral("/lib/uninstall/other.sh"), "echo other\n");
        writeScript(scripts + QStringLiteral("/.hidden"), "secret\n");
        writeScript(prefix + QStringLiteral("/elsewhere/data.txt"), "data\n");
        QFile::link(prefix + QStringLiteral("/elsewhere"), scripts + QStringLiteral("/linked"));
    }
    ~Installation() { Launch::setCacheRootOverride(std::nullopt); }

    QStringList stagedFolders() const
    {
        return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Every path of the engine's installation with its content, to prove it untouched.
    QMap<QString, QByteArray> snapshot() const
    {
        QMap<QString, QByteArray> files;
        // Links are not followed, so elsewhere is visited once, through its real path. A link is
        // recorded by its target, so one turned to another place shows up as a difference.
        QDirIterator it(prefix, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(path, it.fileInfo().isSymLink() ? it.fileInfo().symLinkTarget().toUtf8() : readAll(path));
        }
        return files;
    }
};

TEST(Bash32UninstallLaunchTest, StagesUninstallCommandsOnly)
{
    Installation e;
    // The first argument has to be exactly uninstall: no arguments, another command, a capital
    // letter or a leading blank leave the launcher as it is.
    const QStringList unstaged[] = {
        {}, {QStringLiteral("status")}, {QStringLiteral("Uninstall"), QStringLiteral("--list")},
        {QStringLiteral(" uninstall"), QStringLiteral("--list")},
    };
    for (const QStringList& arguments : unstaged)
        EXPECT_EQ(Launch::executable(e.launcher, arguments), e.launcher);
    EXPECT_FALSE(QFileInfo::exists(e.root));

    const QString staged = Launch::executable(e.launcher, kList);
    const QString dryRun = Launch::executable(
        e.launcher, {QStringLiteral("uninstall"), QStringLiteral("--dry-run"), QStringLiteral("Example")});
    const QString folder = e.root + QLatin1Char('/') + Launch::fingerprint(e.brewText, e.scripts);
    EXPECT_EQ(staged, folder + QStringLiteral("/mo"));
    EXPECT_EQ(dryRun, staged);
    EXPECT_EQ(e.stagedFolders(), QStringList{QFileInfo(folder).fileName()}); // no staging folder left
}

TEST(Bash32UninstallLaunchTest, StagedCopyMirrorsTheEngineWithOnePatchedFile)
{
    Installation e;
    const auto before = e.snapshot();
    const QString staged = Launch::executable(e.launcher, kList);
    const QString libexec = QFileInfo(staged).absolutePath() + QStringLiteral("/libexec");
    ASSERT_NE(staged, e.launcher);

    // The launcher differs only in its first SCRIPT_DIR line.
    QByteArray expected = e.launcherText;
    // The rewrite drops the indentation and turns the double quotes into single ones, inside which
    // the shell expands nothing. The pattern holds the folder's path, so SCRIPT_DIR=/later is not
    // touched.
    expected.replace(QByteArray("  SCRIPT_DIR=\"" + e.scripts.toUtf8() + "\""),
                     QByteArray("SCRIPT_DIR='" + libexec.toUtf8() + "'"));
    EXPECT_EQ(readAll(staged), expected);
    EXPECT_EQ(QFile::permissions(staged) & QFileDevice::ExeOwner, QFileDevice::ExeOwner);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(staged).constData(), &info), 0);
    // The mask 07777 takes in the set-ID and sticky bits as well, so the mode has to be 0755
    // exactly.
    EXPECT_EQ(info.st_mode & 07777, 0755u);

    // Links to the engine's own entries, a real folder structure, one real file.
    for (const char* link : {"main.sh", "lib/uninstall/other.sh", ".hidden", "linked"}) {
        // The target has to be the engine's entry itself: for linked that is scripts/linked, not
        // the elsewhere folder it leads to in turn.
        const QFileInfo mirrored(libexec + QLatin1Char('/') + QLatin1String(link));
        EXPECT_TRUE(mirrored.isSymLink()) << link;
        EXPECT_EQ(mirrored.symLinkTarget(), e.scripts + QLatin1Char('/') + QLatin1String(link)) << link;
    }
    // lib cannot be a link, because the path through it would then reach the engine's own brew.sh
    // instead of the patched one.
    EXPECT_FALSE(QFileInfo(libexec + QStringLiteral("/lib")).isSymLink());
    const QFileInfo brew(libexec + QStringLiteral("/lib/uninstall/brew.sh"));
    EXPECT_FALSE(brew.isSymLink());
    QByteArray patched = e.brewText;
    patched.replace(Launch::vulnerableLoop().toUtf8(), Launch::guardedLoop().toUtf8());
    EXPECT_EQ(readAll(brew.filePath()), patched);

    // The engine's installation is untouched.
    EXPECT_EQ(e.snapshot(), before);
}

TEST(Bash32UninstallLaunchTest, ReusesRebuildsAndKeepsOlderFingerprints)
{
    Installation e;
    const QString staged = Launch::executable(e.launcher, kList);
    const QString folder = QFileInfo(staged).absolutePath();
    // The engine has no such file, so it survives only as long as the folder is not built anew. An
    // extra file does not make a copy unusable.
    const QString marker = folder + QStringLiteral("/marker");
    writeScript(marker, "kept\n");
    EXPECT_EQ(Launch::executable(e.launcher, kList), staged);
    EXPECT_TRUE(QFile::exists(marker)) << "reuse copies nothing";

    // A staged launcher that lost its execute bit is rebuilt in place; the
    // removal of the old mirror leaves the engine's own files alone.
    const auto before = e.snapshot();
    QFile::setPermissions(staged, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(Launch::executable(e.launcher, kList), staged);
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(QFileInfo(staged).isExecutable());
    EXPECT_EQ(e.snapshot(), before);

    // One byte more in brew.sh: a new folder beside the old one.
    e.brewText.append('#');
    writeScript(e.scripts + QStringLiteral("/lib/uninstall/brew.sh"), e.brewText);
    // The fingerprint is taken from the current bytes of brew.sh, so the path differs; the earlier
    // copy is left in place, which makes two folders.
    const QString rebuilt = Launch::executable(e.launcher, kList);
    EXPECT_NE(rebuilt, staged);
    EXPECT_TRUE(QFile::exists(staged));
    EXPECT_EQ(e.stagedFolders().size(), 2);
}

// A folder of the engine that cannot be listed leaves no copy behind, and a
// copy that lacks an entry of the engine (left by an interrupted build, or
// older than a file the engine gained) is never reused but rebuilt.
TEST(Bash32UninstallLaunchTest, IncompleteCopiesAreNeverUsed)
{
    Installation e;
    writeScript(e.scripts + QStringLiteral("/lib/extra/tool.sh"), "echo tool\n");
    const QByteArray closed = QFile::encodeName(e.scripts + QStringLiteral("/lib/extra"));
    // Mode 0 does not stop a process that may override file permissions, as root can, so the call
    // below runs without capabilities. The mode is put back before the skip and the checks, since
    // the later staging has to list this folder again.
    ASSERT_EQ(::chmod(closed.constData(), 0), 0);
    const std::optional<bool> fellBack =
        WithoutCapabilities::run([&] { return Launch::executable(e.launcher, kList) == e.launcher; },
                                 int(TestEnvironment::patienceMs() / 1000));
    ::chmod(closed.constData(), 0755);
    if (!fellBack)
        GTEST_SKIP() << "capabilities cannot be dropped here";
    EXPECT_TRUE(*fellBack);
    EXPECT_EQ(e.stagedFolders(), QStringList()) << "neither a staged copy nor a staging folder";

    const QString staged = Launch::executable(e.launcher, kList);
    ASSERT_NE(staged, e.launcher);
    const QString libexec = QFileInfo(staged).absolutePath() + QStringLiteral("/libexec");
    const QString tool = libexec + QStringLiteral("/lib/extra/tool.sh");
    EXPECT_TRUE(QFileInfo(tool).isSymLink());

    // Neither removing this link nor adding a script below changes brew.sh, so the fingerprint and
    // the path stay the same. Comparing the copy's entries with the engine's is what tells that it
    // is out of date.
    ASSERT_TRUE(QFile::remove(tool));
    EXPECT_EQ(Launch::executable(e.launcher, kList), staged);
    EXPECT_TRUE(QFileInfo(tool).isSymLink()) << "the incomplete copy was replaced";

    writeScript(e.scripts + QStringLiteral("/lib/added.sh"), "echo added\n");
    EXPECT_EQ(Launch::executable(e.launcher, kList), staged);
    EXPECT_EQ(QFileInfo(libexec + QStringLiteral("/lib/added.sh")).symLinkTarget(),
              e.scripts + QStringLiteral("/lib/added.sh"));
    EXPECT_EQ(e.stagedFolders().size(), 1);
}

// A script folder named relative to the launcher is linked as named, and the
// copy made from it passes its own check (it is reused, not rebuilt).
TEST(Bash32UninstallLaunchTest, RelativeScriptFolderIsStagedAndReused)
{
    // The folder is taken from the launcher's own directory as prefix/bin/../libexec and is not
    // tidied. If the links were compared with a tidied path, the second call would see a mismatch
    // and the marker would be gone.
    Installation e("SCRIPT_DIR=../libexec");
    const QString staged = Launch::executable(e.launcher, kList);
    ASSERT_NE(staged, e.launcher);
    const QString marker = QFileInfo(staged).absolutePath() + QStringLiteral("/marker");
    writeScript(marker, "kept\n");
    EXPECT_EQ(Launch::executable(e.launcher, kList), staged);
    EXPECT_TRUE(QFile::exists(marker));
}

TEST(Bash32UninstallLaunchTest, NothingToStageGivesTheEngineItself)
{
    {
        Installation e;
        // Three states with no loop to patch: already guarded, without the loop, and no brew.sh at
        // all. Each has to end before anything is created, hence the check that the cache root
        // does not exist.
        writeScript(e.scripts + QStringLiteral("/lib/uninstall/brew.sh"),
                    "for existing in \"${uniq[@]+\"${uniq[@]}\"}\"; do :; done\n");
        EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
        writeScript(e.scripts + QStringLiteral("/lib/uninstall/brew.sh"), "echo no loop\n");
        EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
        QFile::remove(e.scripts + QStringLiteral("/lib/uninstall/brew.sh"));
        EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
        EXPECT_FALSE(QFileInfo::exists(e.root));
    }
    {
        Installation e("SCRIPT_DIR=$HOME/libexec");
        EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
    }
    {
        Installation e;
        writeScript(e.launcher, "#!/bin/sh\n\xff\xfe SCRIPT_DIR=/x\n"); // not UTF-8
        EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
    }
}

TEST(Bash32UninstallLaunchTest, ScriptFolderWithAQuoteIsNeverStaged)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString scripts = dir.filePath(QStringLiteral("it's/libexec"));
    Installation e("SCRIPT_DIR=\"" + scripts.toUtf8() + "\"");
    // The loop is written there so that the quote alone is the reason for the refusal: the path
    // could not stand inside the single quotes of the rewritten line. A line break in the folder
    // is refused as well.
    writeScript(scripts + QStringLiteral("/lib/uninstall/brew.sh"), e.brewText);
    EXPECT_EQ(Launch::executable(e.launcher, kList), e.launcher);
    EXPECT_EQ(Launch::rewriteLauncher(QStringLiteral("SCRIPT_DIR=x"), QStringLiteral("/a\nb")), std::nullopt);
}

TEST(Bash32UninstallLaunchTest, ScriptDirectoryLine)
{
    const QString launcher = QStringLiteral("/opt/x/bin/mo");
    struct Case {
        const char16_t* text;
        std::optional<QString> folder;
    };
    // The first line that starts with SCRIPT_DIR= after its blanks decides. An unquoted value
    // holding a blank or a dollar sign gives no folder, and neither does an empty one. A relative
    // value is joined to the launcher's folder, so ../libexec becomes /opt/x/bin/../libexec.
    const Case cases[] = {
        {u"#!/bin/sh\nSCRIPT_DIR='/opt/x/libexec'\n", QStringLiteral("/opt/x/libexec")},
        {u"SCRIPT_DIR=/opt/x/libexec", QStringLiteral("/opt/x/libexec")},
        {u"SCRIPT_DIR=\"/opt/my x/libexec\"", QStringLiteral("/opt/my x/libexec")},
        {u"SCRIPT_DIR='/opt/$x'", QStringLiteral("/opt/$x")}, // quoted: taken as it is
        {u"SCRIPT_DIR=/opt/my x/libexec", std::nullopt},
        {u"SCRIPT_DIR=$(dirname \"$0\")/../libexec", std::nullopt},
        {u"SCRIPT_DIR=", std::nullopt},
        {u"SCRIPT_DIR=''", std::nullopt},
        {u"SCRIPT_DIR=../libexec", QStringLiteral("/opt/x/bin/../libexec")},
        {u"\u00a0\tSCRIPT_DIR=/a\r\nSCRIPT_DIR=/b", QStringLiteral("/a")},
        {u"\u2028SCRIPT_DIR=/c\u2029", QStringLiteral("/c")},
        {u"# SCRIPT_DIR=/commented\nexport SCRIPT_DIR=/x", std::nullopt},
        // One quote is unquoted text naming a relative folder (which the
        // rewrite then refuses, since the folder holds a quote).
        {u"SCRIPT_DIR='", QStringLiteral("/opt/x/bin/'")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Launch::scriptDirectory(QString::fromUtf16(c.text), launcher), c.folder)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(Bash32UninstallLaunchTest, FingerprintIsFnv1aOfBrewAndFolder)
{
    EXPECT_EQ(Launch::fingerprint("abc", QStringLiteral("/x")), QStringLiteral("2d9c704d2395de52-3"));
    // The loop line in brewText is 16 bytes up to the quoted array, 12 for the array and 4 for the
    // end, so 32. The guarded form wraps the array in a second quoted expansion, which adds 13 and
    // gives 45.
    EXPECT_EQ(Launch::vulnerableLoop().toUtf8().size(), 32);
    EXPECT_EQ(Launch::guardedLoop().toUtf8().size(), 45);
}

TEST(Bash32UninstallLaunchTest, DefaultCacheRootIsUnderUserCaches)
{
    Launch::setCacheRootOverride(std::nullopt);
    EXPECT_EQ(Launch::cacheRoot(), QDir::homePath() + QStringLiteral("/.cache/app.larkspan.Larkspan/bash32-uninstall"));
}

// Through the runner: the stand-in engine fails uninstall commands while its
// brew.sh has the unguarded loop; the staged copy runs them.
TEST(Bash32UninstallLaunchTest, RunnerLaunchesTheStagedEngine)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString engine = StandInEngine::install(dir.filePath(QStringLiteral("prefix")));
    Launch::setCacheRootOverride(dir.filePath(QStringLiteral("cache")));
    ScopedEnv bash32("STANDIN_BASH32", "1");
    ScopedEnv log("STANDIN_LOG", dir.filePath(QStringLiteral("log")).toUtf8());
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}}};
    cli.setOverridePath(engine);

    const auto list = TestEnvironment::offGuiThread([&] { return cli.run(kList, std::nullopt, 10s); });
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 0) << list->standardError.toStdString();
    const auto outcome = UninstallList::parse(list->standardOutput, list->standardError, list->status);
    const auto* rows = std::get_if<UninstallList::Rows>(&outcome);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->apps.size(), 3);
    EXPECT_FALSE(rows->partial);
    const auto status = TestEnvironment::offGuiThread(
        [&] { return cli.run({QStringLiteral("status")}, std::nullopt, 10s); });
    ASSERT_TRUE(status);

    // One line per launch, in the order of the calls. The uninstall line has to name a folder
    // under the cache and the status line one under the prefix, which shows that the choice is
    // made anew for each command.
    const QList<QByteArray> lines = readAll(dir.filePath(QStringLiteral("log"))).split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QByteArray("uninstall --list\tSCRIPT_DIR=" + dir.filePath(QStringLiteral("cache")).toUtf8())))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].startsWith(QByteArray("status\tSCRIPT_DIR=" + dir.filePath(QStringLiteral("prefix")).toUtf8())))
        << lines[1].constData();
    Launch::setCacheRootOverride(std::nullopt);
}

} // namespace
