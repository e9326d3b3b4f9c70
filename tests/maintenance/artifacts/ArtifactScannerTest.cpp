/*
 * Checks how ArtifactScanner turns a list of project folders into rows of build output, against
 * real folders in a throwaway home. The tests follow its stages: scanRoots reads the list,
 * measurements walks the roots and asks a sizer for bytes, rows groups the results by project, and
 * scan does it all. A counting sizer stands in for the real one where the point is which folders
 * were asked about. Tests choose their mode first: adoptAsFixture confines the scanner to the
 * home, and one test runs without it under a made-up host layout.
 */
#include "system/files/DirectorySize.h"
#include "maintenance/artifacts/ArtifactScanner.h"
#include "platform/HostLayout.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/PathFixtures.h"
#include "system/protection/SpaceMapProtection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestEnvironment::allocatedOf;

// A home with projects, the engine's list of project folders and a sizer
// that counts what it was asked.
class ArtifactScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The runtime is process-wide, so it is reset on both sides of a test; otherwise an
        // adopted fixture home would reach the next one. The home is built on the resolved folder
        // path because the scanner reports folders where links lead, and the expected paths are
        // compared as plain strings.
        LarkspanRuntime::resetForTesting();
        ASSERT_TRUE(folder.isValid());
        home = SpaceMapProtection::resolve(folder.path()) + QStringLiteral("/home");
        QDir().mkpath(home);
    }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // Not part of SetUp, since one test needs the scanner outside fixture mode. It takes the value
    // of `home` at the time of the call.
    void adoptAsFixture() { LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), home}, {}); }

    QString at(const QString& relative) const { return home + QLatin1Char('/') + relative; }

    // A folder holding one file of `bytes` bytes, folders first.
    QString filled(const QString& relative, qint64 bytes = 8192)
    {
        // An absolute path is taken as it is, which lets a test fill a folder outside `home`, such
        // as another user's.
        const QString path = relative.startsWith(QLatin1Char('/')) ? relative : at(relative);
        EXPECT_TRUE(TestEnvironment::writeFile(path + QStringLiteral("/file"), bytes));
        return path;
    }
    void listRoots(const QByteArray& text)
    {
        // Goes through at(), so the list lands in whatever `home` is now; a test that moves `home`
        // must do so before calling this. Each call replaces the list before it.
        const QString file = at(QStringLiteral(".config/zive/purge_paths"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    static void ageBy(const QString& path, qint64 seconds, const QDateTime& now)
    {
        // Sets access and modification time to whole seconds, so tests can compare seconds
        // exactly. Call it after the last write: adding an entry to a folder would set the
        // folder's time anew.
        const qint64 when = now.toSecsSinceEpoch() - seconds;
        const timespec times[2] = {{when, 0}, {when, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }

    // Sizes every folder at 1000 bytes per file directly inside it, and
    // remembers what it was asked.
    ArtifactScanner::Sizer countingSizer()
    {
        // Answers with one size per folder in the order asked. An empty folder gives 0, which is
        // how the tests get output with nothing allocated. The names asked about pile up in
        // `sized` over all calls in a test.
        return [this](const std::vector<QByteArray>& folders) {
            std::vector<double> sizes;
            for (const QByteArray& f : folders) {
                sized.append(QFile::decodeName(f));
                sizes.push_back(1000.0 * QDir(QFile::decodeName(f)).entryList(QDir::Files | QDir::Hidden).size());
            }
            return sizes;
        };
    }
    QStringList measuredPaths(int depth = 3)
    {
        QStringList paths;
        // Writes a measurement as "path|kind|project", relative to the home, for instance
        // "Projects/web/.next|.next|Projects/web". The home itself becomes "~", as cutting off its
        // prefix would leave an empty string.
        for (const ArtifactScanner::Measurement& m : ArtifactScanner::measurements(depth, countingSizer()))
            paths.append(m.path.mid(home.size() + 1) + QLatin1Char('|') + m.kind + QLatin1Char('|')
                         + (m.projectPath == home ? QStringLiteral("~") : m.projectPath.mid(home.size() + 1)));
        return paths;
    }

    // Read once per test, so the ages given to files and the date handed to the scanner share one
    // reference and can't drift apart while the test runs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    TestEnvironment::ThrowawayFolder folder;
    QString home;
    QStringList sized;
};

// The list replaces the defaults only if it names at least one folder or file that exists; order
// and repeats are then kept as written. A missing, unreadable as text, oversized or fruitless list
// falls back to the defaults.
TEST_F(ArtifactScannerTest, TheRootsByTable)
{
    adoptAsFixture();
    for (const char* name : {"Projects", "Code", "dev", "elsewhere", "a/b"})
        QDir().mkpath(at(QString::fromUtf8(name)));
    TestEnvironment::writeFile(at(QStringLiteral("notes.txt")), 10);
    const QString outside = QDir(folder.path()).filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    struct Case {
        const char* name;
        QByteArray list;
        QStringList roots; // home-relative, "~" for the home
    };
    // In the relative-lines case only "~/elsewhere" counts: a root has to start with "/" or be the
    // home's own tilde. In the dot-dot case "~/a/b/../../Code" climbs two levels back to the home
    // and gives "Code". One bad byte in the not-UTF-8 case discards the whole list, its good first
    // line included.
    const QList<Case> cases{
        {"no list: the defaults that exist, in order", "", {"Projects", "dev", "Code"}},
        {"comments and blanks only", "# ~/elsewhere\n\n   \n", {"Projects", "dev", "Code"}},
        {"missing folders only", "~/none\n/nowhere/at/all\n", {"Projects", "dev", "Code"}},
        {"trimmed lines, file order, repeats kept", " \t~/Code \t\n~/elsewhere\r\n~/Code\r\n", {"Code", "elsewhere", "Code"}},
        {"the home itself", "~\n", {"~"}},
        {"carriage returns and other line ends", "~/dev\r~/Code\xc2\x85~/elsewhere\xe2\x80\xa8~/a/b", {"dev", "Code", "elsewhere", "a/b"}},
        {"relative lines and other users' tildes are ignored", "Projects\n~root\n./dev\n~/elsewhere\n", {"elsewhere"}},
        {"dot-dot segments are taken out", "~/a/b/../../Code\n", {"Code"}},
        {"a file is listed but holds nothing", "~/notes.txt\n", {"notes.txt"}},
        {"not UTF-8: the defaults", "~/elsewhere\n\xff\n", {"Projects", "dev", "Code"}},
        {"too large to be the list: the defaults", QByteArray(2 * 1024 * 1024, '\n'), {"Projects", "dev", "Code"}},
        // Confinement runs after the existence test: no defaults then.
        {"only folders outside the fixture", QFile::encodeName(outside) + "\n/\n", {}},
    };
    for (const Case& c : cases) {
        // The list of the case before must go, because an empty `list` stands for no file at all,
        // not for an empty one.
        QFile::remove(at(QStringLiteral(".config/zive/purge_paths")));
        if (!c.list.isEmpty())
            listRoots(c.list);
        QStringList expected;
        for (const QString& root : c.roots)
            expected.append(root == u"~" ? home : at(root));
        EXPECT_EQ(ArtifactScanner::scanRoots(), expected) << c.name;
    }
    // A folder reached through a link is searched where it leads, so a link
    // out of the fixture is confined like the folder it leads to.
    QFile::link(outside, at(QStringLiteral("linkOut")));
    QFile::link(at(QStringLiteral("Code")), at(QStringLiteral("linkIn")));
    listRoots("~/linkOut\n~/linkIn\n");
    // The root comes back as "Code", not "linkIn": the scanner returns the folder a link leads to.
    EXPECT_EQ(ArtifactScanner::scanRoots(), QStringList{at(QStringLiteral("Code"))});
}

// Depth is counted in folders below the root, with the output folder itself included: in
// "Projects/a/b/target" a is 1, b is 2 and target is 3. A known output name is matched before the
// rule on hidden folders, so ".next" is found although ".git" is not entered.
TEST_F(ArtifactScannerTest, TheWalkStopsAtDepthThreeAndEntersNoHiddenOrBuildFolder)
{
    adoptAsFixture();
    listRoots("~/Projects\n");
    filled(QStringLiteral("Projects/node_modules"));              // depth 1: the root is its project
    filled(QStringLiteral("Projects/web/node_modules"));
    filled(QStringLiteral("Projects/web/node_modules/inner/node_modules")); // inside output: not separate
    filled(QStringLiteral("Projects/web/.next"));
    filled(QStringLiteral("Projects/a/b/target"));                // depth 3
    filled(QStringLiteral("Projects/a/b/c/target"));              // depth 4: not found
    // Two folder names make up this one kind, so the project is "ruby", two levels above the
    // output, and "vendor" is not reported by itself.
    filled(QStringLiteral("Projects/ruby/vendor/bundle"));
    filled(QStringLiteral("Projects/misc/bundle/dist"));          // "bundle" outside "vendor" is walked
    filled(QStringLiteral("Projects/repo/.git/node_modules"));    // never entered
    filled(QStringLiteral("Projects/Build"));                     // names match case-sensitively
    QDir().mkpath(at(QStringLiteral("Projects/empty/dist")));     // nothing allocated: no row
    QFile::link(at(QStringLiteral("Projects/web/node_modules")), at(QStringLiteral("Projects/linked/node_modules")));
    QDir().mkpath(at(QStringLiteral("Projects/linked/src")));

    QStringList found = measuredPaths();
    found.sort(); // listing order is the file system's
    EXPECT_EQ(found, (QStringList{"Projects/a/b/target|target|Projects/a/b", "Projects/misc/bundle/dist|dist|Projects/misc/bundle",
                                  "Projects/node_modules|node_modules|Projects",
                                  "Projects/ruby/vendor/bundle|vendor/bundle|Projects/ruby",
                                  "Projects/web/.next|.next|Projects/web", "Projects/web/node_modules|node_modules|Projects/web"}))
        << qPrintable(found.join(QLatin1Char('\n')));
    // The empty folder was asked about and gave nothing; the link never was.
    EXPECT_TRUE(sized.contains(at(QStringLiteral("Projects/empty/dist"))));
    EXPECT_FALSE(sized.contains(at(QStringLiteral("Projects/linked/node_modules"))));
    // With a depth of 1 only folders directly in the root are looked at, so the outputs under
    // "web" drop out.
    EXPECT_EQ(measuredPaths(1), QStringList{"Projects/node_modules|node_modules|Projects"});
}

// The same folder is reached from the home at depth 3, from Projects twice at depth 2, and through
// the Mirror link.
TEST_F(ArtifactScannerTest, AFolderFoundThroughTwoRootsIsMeasuredOnce)
{
    adoptAsFixture();
    filled(QStringLiteral("Projects/web/node_modules"));
    QFile::link(at(QStringLiteral("Projects")), at(QStringLiteral("Mirror")));
    listRoots("~\n~/Projects\n~/Projects\n~/Mirror\n");
    EXPECT_EQ(measuredPaths(), QStringList{"Projects/web/node_modules|node_modules|Projects/web"});
    // One request shows that duplicates are dropped before sizing, not merged afterwards; a second
    // one would measure the same tree again.
    EXPECT_EQ(sized.size(), 1);
}

TEST_F(ArtifactScannerTest, TheRealSizerMeasuresAllocatedBytes)
{
    adoptAsFixture();
    const QString modules = filled(QStringLiteral("Projects/web/node_modules"), 100'000);
    TestEnvironment::writeFile(modules + QStringLiteral("/deep/er/file"), 50'000);
    const QList<ArtifactScanner::Measurement> measured = ArtifactScanner::measurements(3, DirectorySize::folderSizes);
    ASSERT_EQ(measured.size(), 1);
    // The sum takes in the file two levels down, so the whole tree counts, and it is made of
    // allocated blocks, not of the 150,000 bytes written. Nothing is added for the folders
    // themselves.
    EXPECT_EQ(measured.first().bytes,
              double(allocatedOf(modules + QStringLiteral("/file")) + allocatedOf(modules + QStringLiteral("/deep/er/file"))));
}

TEST_F(ArtifactScannerTest, AProjectIsDatedByItsOwnFilesAndTickedAfterSevenDays)
{
    adoptAsFixture();
    struct Case {
        const char* project;
        qint64 sourceAge; // seconds; -1: no visible non-build entry
        bool ticked;
    };
    // Seven days are 7 x 86,400 = 604,800 seconds, and the limit itself is ticked. File times are
    // whole seconds while `now` keeps its milliseconds, so "exactly" is at least 604,800 seconds
    // old and "younger" stays below that by up to a second, whatever fraction `now` has.
    const QList<Case> cases{
        {"exactly", 604'800, true},
        {"younger", 604'799, false},
        {"old", 30 * 86'400, true},
        {"fresh", 3600, false},
    };
    for (const Case& c : cases) {
        const QString project = at(QStringLiteral("Projects/") + QLatin1String(c.project));
        filled(project + QStringLiteral("/node_modules"));
        // The output is dated now on purpose: if it dated the project, no row here would be
        // ticked. The project folder's own time is fresh as well, from the files written into it,
        // and doesn't count either.
        ageBy(project + QStringLiteral("/node_modules"), 0, now);
        TestEnvironment::writeFile(project + QStringLiteral("/src.js"), 10);
        ageBy(project + QStringLiteral("/src.js"), c.sourceAge, now);
        // Hidden entries never date a project.
        TestEnvironment::writeFile(project + QStringLiteral("/.touched"), 10);
    }
    // Nothing but build output and hidden files: the output's own date.
    const QString bare = at(QStringLiteral("Projects/bare"));
    filled(bare + QStringLiteral("/dist"));
    TestEnvironment::writeFile(bare + QStringLiteral("/.env"), 10);
    // It is the time of the "dist" folder that counts here, not that of the file in it, which was
    // written just now.
    ageBy(bare + QStringLiteral("/dist"), 20 * 86'400, now);

    // No list was written, so Projects is found as a default root. The five rows are the four
    // cases and "bare".
    const QList<ProjectArtifact> rows = ArtifactScanner::scan(3, countingSizer(), now);
    ASSERT_EQ(rows.size(), 5);
    for (const ProjectArtifact& row : rows) {
        SCOPED_TRACE(row.projectName.toStdString());
        if (row.projectName == u"bare") {
            EXPECT_TRUE(row.isSelected);
            EXPECT_EQ(row.lastModified->toSecsSinceEpoch(), now.toSecsSinceEpoch() - 20 * 86'400);
            continue;
        }
        // Rows are matched by name, since all have the same size and their order says nothing
        // about the cases.
        const auto c = std::find_if(cases.cbegin(), cases.cend(), [&](const Case& k) { return row.projectName == QLatin1String(k.project); });
        ASSERT_NE(c, cases.cend());
        EXPECT_EQ(row.isSelected, c->ticked);
        EXPECT_EQ(row.lastModified->toSecsSinceEpoch(), now.toSecsSinceEpoch() - c->sourceAge);
    }
    // A folder that doesn't exist has no date; it isn't an error.
    EXPECT_EQ(ArtifactScanner::projectModificationDate(at(QStringLiteral("Projects/none"))), std::nullopt);
}

TEST_F(ArtifactScannerTest, RowsKeepAProjectsVenvApartAndComeLargestFirst)
{
    using M = ArtifactScanner::Measurement;
    const auto days = [&](int n) { return std::optional<QDateTime>(now.addDays(-n)); };
    // The fields are project, kind, path, bytes and date. For /p/app the two outputs other than
    // ".venv" join into one row of 300 + 100 = 400 bytes, so the rows come out as 500, 400, 400
    // and 50. The two at 400 keep app before tie.
    const QList<M> measured{
        {"/p/app", "node_modules", "/p/app/node_modules", 300, days(30)},
        {"/p/app", ".venv", "/p/app/.venv", 500, days(30)},
        {"/p/app", ".next", "/p/app/.next", 100, days(2)},
        {"/p/lib", "target", "/p/lib/target", 50, std::nullopt},
        {"/p/tie", "dist", "/p/tie/dist", 400, days(40)},
    };
    const QList<ProjectArtifact> rows = ArtifactScanner::rows(measured, now);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[0].paths, QStringList{QStringLiteral("/p/app/.venv")});
    // Age would tick it, at 30 days; the kind overrides that.
    EXPECT_FALSE(rows[0].isSelected); // a ".venv" row starts unticked
    // Paths are sorted, not left in the order measured, and `kinds` runs in the same order, so an
    // index means the same output in both.
    EXPECT_EQ(rows[1].paths, (QStringList{"/p/app/.next", "/p/app/node_modules"}));
    EXPECT_EQ(rows[1].kinds, (QStringList{".next", "node_modules"}));
    EXPECT_EQ(rows[1].bytes, 400);
    // The newest output dates the row: 2 days wins over 30, so the row is too young to be ticked
    // although most of its bytes are old.
    EXPECT_EQ(rows[1].lastModified, days(2));
    EXPECT_FALSE(rows[1].isSelected);
    EXPECT_EQ(rows[1].pathBytes, (QHash<QString, double>{{"/p/app/.next", 100}, {"/p/app/node_modules", 300}}));
    EXPECT_EQ(rows[0].projectName, rows[1].projectName);
    EXPECT_EQ(rows[2].paths, QStringList{QStringLiteral("/p/tie/dist")});
    EXPECT_TRUE(rows[3].isSelected); // undated: ticked
    EXPECT_EQ(rows[3].lastModified, std::nullopt);
    // Both rows carry the project name "app", so the name can't identify a row; the id has to tell
    // them apart.
    EXPECT_NE(rows[0].id(), rows[1].id());
}

TEST_F(ArtifactScannerTest, OutsideFixtureModeWhatTheRulesKeepIsNotOffered)
{
    // Homes under a folder of the test's own, which stands as a volume of its
    // own (the rules keep the whole of "/tmp" otherwise): this user's, and
    // another's.
    const QString volume = SpaceMapProtection::resolve(folder.path());
    const QString homes = volume + QStringLiteral("/homes");
    const QString me = homes + QStringLiteral("/me");
    const QString other = homes + QStringLiteral("/other");
    // The layout makes `homes` the folder of all users and the throwaway folder a mount. The two
    // scoped guards below put the host layout and HOME back when the test ends, so they must live
    // until the last check.
    HostLayout layout = HostLayout::linuxHost(me);
    layout.usersFolder = homes;
    layout.mountOf = PathFixtures::realPathMounts({QStringLiteral("/"), volume});
    const ScopedHostLayout host(layout);
    const TestEnvironment::ScopedEnv realHome("HOME", QFile::encodeName(me));
    // From here on at(), listRoots() and measuredPaths() work in this user's home; the list has to
    // lie there to be read.
    home = me;
    filled(QStringLiteral("Projects/web/node_modules"));
    filled(other + QStringLiteral("/Projects/app/node_modules"));
    listRoots(QFile::encodeName(me + QStringLiteral("/Projects\n") + other + QStringLiteral("/Projects\n")));
    // Both folders pass as roots. The other user's output is dropped only later, by measurements,
    // so a root being listed doesn't mean that its contents are offered.
    EXPECT_EQ(ArtifactScanner::scanRoots(), (QStringList{me + QStringLiteral("/Projects"), other + QStringLiteral("/Projects")}));
    EXPECT_EQ(measuredPaths(), QStringList{"Projects/web/node_modules|node_modules|Projects/web"});
}

TEST_F(ArtifactScannerTest, ANameThatTextCannotCarryIsNotOffered)
{
    adoptAsFixture();
    listRoots("~/Projects\n");
    QDir().mkpath(at(QStringLiteral("Projects")));
    // Built from raw bytes and system calls: the last byte is not valid UTF-8 on its own, so a
    // QString can't hold the name and give it back unchanged. A row for it would carry a path to
    // some other name.
    const QByteArray odd = QFile::encodeName(at(QStringLiteral("Projects/"))) + "caf\xe9";
    ASSERT_EQ(::mkdir(odd.constData(), 0700), 0);
    const QByteArray modules = odd + "/node_modules";
    const QByteArray file = modules + "/file";
    ASSERT_EQ(::mkdir(modules.constData(), 0700), 0);
    const int fd = ::open(file.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    // An ordinary neighbour shows that the odd name is passed over without ending the walk.
    filled(QStringLiteral("Projects/plain/node_modules"));
    EXPECT_EQ(measuredPaths(), QStringList{"Projects/plain/node_modules|node_modules|Projects/plain"});
    ::unlink(file.constData());
    ::rmdir(modules.constData());
    ::rmdir(odd.constData());
}

// "/home/u2/app" starts with the same characters as "/home/u", but the next one is not a slash, so
// it stays whole. The home in the middle of a path, as under "/srv", isn't shortened either.
TEST(ProjectArtifactTest, TheHomeIsShortenedOnlyAtAFolderBoundary)
{
    ProjectArtifact row;
    const QString home = QStringLiteral("/home/u");
    for (const auto& [path, shown] : QList<QPair<QString, QString>>{{"/home/u/app", "~/app"},
                                                                  {"/home/u", "~"},
                                                                  {"/home/u2/app", "/home/u2/app"},
                                                                  {"/srv/home/u/app", "/srv/home/u/app"}}) {
        row.projectPath = path;
        EXPECT_EQ(row.displayProjectPath(home), shown);
    }
}

} // namespace
