/*
 * Checks how a privacy reset is decided, run, worded and recorded, and how the recorded resets are
 * merged into the larger history. An identifier passes the refusal rules first, then a runner gets
 * the tool's command line, and its exit code and error text become an Outcome. A success is
 * appended to a JSON file, which merging later turns into sessions. Most tests hand reset a
 * FakeRunner and a file in a throwaway folder, so no real permission changes and no two tests
 * share a history. Files that are corrupt, unreadable or replaced by a pipe are covered as well,
 * since a reset has to finish whatever it finds there.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/PrivacyReset.h"
#include "leftovers/PrivacyResetHistory.h"
#include "platform/Graphemes.h"
#include "platform/ProgramIdentity.h"
#include "platform/SystemSettings.h"
#include "support/StuckPipe.h"
#include "support/TestEnvironment.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace PrivacyReset;
using Entry = PrivacyResetHistory::Entry;

using LeftoverTestSupport::readAll;
using TestEnvironment::s;

// A runner that answers as told and remembers every call.
struct FakeRunner {
    // Zero stands for success, so a fresh fake lets a reset through. Both answers are read at call
    // time, and a test may change them between two resets on the same fake.
    int status = 0;
    QString error;
    QList<QStringList> calls;
    // The returned function captures this, so the fake has to outlive every use of its runner.
    Runner runner()
    {
        return [this](const QString& executable, const QStringList& arguments, double timeout) {
            // Executable, timeout and arguments are flattened into one list, so a single
            // comparison covers the whole call. QString::number writes a timeout of 5.0 as "5".
            calls.append(QStringList{executable, QString::number(timeout)} + arguments);
            return ToolAnswer{status, error};
        };
    }
};

// Replaces the file's content and makes missing parent folders. The ASSERT leaves only this helper
// when opening fails; the calling test goes on and fails at its next check instead. The bytes are
// flushed when the QFile is destroyed on return.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A fixed UTC time keeps the stored text the same in every time zone: it is written as
// 2026-12-14T09:30:05Z.
const QDateTime kAt = QDateTime(QDate(2026, 12, 14), QTime(9, 30, 5), Qt::UTC);

TEST(PrivacyResetTest, RefusalsFollowTheirOrder)
{
    // Taken from the program itself, so the rows for its own identifier hold even if that
    // identifier changes.
    const QString own = ProgramIdentity::bundleIdentifier();
    const QString label63(63, QLatin1Char('a'));
    const QString label64(64, QLatin1Char('a'));
    // 253 and 254 scalars in all, labels of at most 63.
    const QString long253 = label63 + '.' + label63 + '.' + label63 + '.' + QString(61, QLatin1Char('b'));
    // The last label grows from 61 to 62, still within the label limit, so the total length alone
    // can cause the refusal.
    const QString long254 = long253 + 'c';
    ASSERT_EQ(long253.size(), 253);
    struct Case {
        QString identifier;
        // No value means no objection. Blank identifiers land here too: having nothing to reset is
        // not a refusal, and reset answers it with Unavailable.
        std::optional<Refusal> refusal;
    };
    // Outer white space is dropped before the form is judged. The Apple and own-program rules then
    // ignore case and match whole labels: com.apple.Safari is refused while com.applesauce.app
    // passes. The Apple prefix counts at the start or after "group.", so
    // org.example.com.apple.helper passes. Of the program's own suffixes, ".verify" is refused and
    // ".helper" is not.
    const QList<Case> cases = {
        {"", std::nullopt},
        {"   \n", std::nullopt},
        {"com.example.app", std::nullopt},
        {"  com.example.app \t", std::nullopt},
        {"a.b", std::nullopt},
        {"x." + label63, std::nullopt},
        {long253, std::nullopt},
        {"ab", Refusal::notReverseDNS},
        {"example", Refusal::notReverseDNS},
        {"com..example", Refusal::notReverseDNS},
        {"com.example.", Refusal::notReverseDNS},
        {".com.example", Refusal::notReverseDNS},
        {"com.-example", Refusal::notReverseDNS},
        {"com.example-", Refusal::notReverseDNS},
        {"com.ex_ample", Refusal::notReverseDNS},
        {s("com.exämple"), Refusal::notReverseDNS},
        {s("com.\U0001F600x"), Refusal::notReverseDNS},
        {"x." + label64, Refusal::notReverseDNS},
        {long254, Refusal::notReverseDNS},
        {"-rf.example", Refusal::notReverseDNS},
        {"--help", Refusal::notReverseDNS},
        {"com.example app", Refusal::notReverseDNS},
        {"com.apple.", Refusal::notReverseDNS}, // the form is tested first
        {"com.apple", Refusal::apple},
        {"com.apple.Safari", Refusal::apple},
        {"COM.APPLE.finder", Refusal::apple},
        {"group.com.apple.notes", Refusal::apple},
        {"GROUP.COM.APPLE", Refusal::apple},
        {"com.applesauce.app", std::nullopt},
        {"org.example.com.apple.helper", std::nullopt},
        {own, Refusal::larkSpan},
        {own.toUpper(), Refusal::larkSpan},
        {own + ".verify", Refusal::larkSpan},
        {own.toLower() + ".VERIFY", Refusal::larkSpan},
        {own + ".helper", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.identifier), c.refusal) << c.identifier.toStdString();
}

TEST(PrivacyResetTest, NamesSummariesAndMessages)
{
    struct NameCase {
        QString name;
        QString shown;
    };
    // A name is trimmed, and a run of line breaks inside it becomes one space, so a name cannot
    // spread over several lines of a prompt: "A\r\n\r\nB" gives "A B". A name with nothing left
    // falls back to "This application".
    for (const NameCase& c : QList<NameCase>{{"Example", "Example"},
                                              {"  Example Editor \n", "Example Editor"},
                                              {"", "This application"},
                                              {" \n\t", "This application"},
                                              {"Evil\nName", "Evil Name"},
                                              {"A\r\n\r\nB\u2028C", "A B C"}})
        EXPECT_EQ(displayName(c.name), c.shown) << c.name.toStdString();

    struct SummaryCase {
        QString error;
        QString summary;
    };
    const QString line200(200, QLatin1Char('e'));
    // With 158 letters in front, the next character is the 159th, the last one kept before the
    // ellipsis. A cut made by code units or code points would fall inside the emoji or the
    // accented letter placed there.
    const QString e158(158, QLatin1Char('e'));
    const QString face = s("\U0001F600"); // two UTF-16 units
    // This is 160 characters but 320 UTF-16 units, so it fits the limit uncut. One more character
    // forces a cut to 159 faces, which is left(318), plus the ellipsis.
    QString faces160;
    for (int i = 0; i < 160; ++i)
        faces160 += face;
    // Characters count as the reader sees them: a cut never splits a
    // surrogate pair nor parts a letter from its accent.
    for (const SummaryCase& c : QList<SummaryCase>{
             {"", ""},
             {"\n\n  first line  \nsecond", "first line"},
             {"\r\nonly", "only"},
             {QString(160, QLatin1Char('x')), QString(160, QLatin1Char('x'))},
             {line200, QString(159, QLatin1Char('e')) + QChar(0x2026)},
             {e158 + face + QString(50, QLatin1Char('f')), e158 + face + QChar(0x2026)},
             {e158 + s("e\u0301") + QString(50, QLatin1Char('f')), e158 + s("e\u0301") + QChar(0x2026)},
             {faces160, faces160},
             {faces160 + s("x"), faces160.left(318) + QChar(0x2026)}}) {
        // The summary is the first line that is not blank, trimmed. A line over 160 characters
        // keeps 159 and gains an ellipsis, so the result is again 160: the 200 letters become 159
        // and the sign.
        const QString summary = stderrSummary(c.error);
        EXPECT_EQ(summary, c.summary) << c.error.size();
        // The limit is counted in graphemes because size() would reject valid summaries, such as
        // the one with 320 units.
        EXPECT_LE(Graphemes::count(summary), 160);
        // Encoding to UTF-8 replaces half a surrogate pair with another character, so a broken
        // summary would not survive the round trip.
        EXPECT_EQ(QString::fromUtf8(summary.toUtf8()), summary) << "a lone surrogate";
    }

    EXPECT_EQ(confirmationText(s("Example")),
              s("Example will ask again for Camera, Microphone, Screen Recording and other permissions the next "
                "time it needs them. Files are not changed."));
    EXPECT_EQ(promptTitle(), s("Reset privacy permissions?"));

    struct OutcomeCase {
        Outcome outcome;
        QString text;
    };
    // For a refusal the text is chosen by its reason; for a finished run it is the report's
    // message. The failed row carries "x" as its error summary to show that the summary is not
    // what the user gets.
    for (const OutcomeCase& c : QList<OutcomeCase>{
             {{Outcome::Unavailable{}}, "This application has no bundle identifier to reset."},
             {{Outcome::Refused{Refusal::apple}}, "Larkspan does not reset privacy permissions for Apple apps."},
             {{Outcome::Refused{Refusal::larkSpan}}, "Larkspan does not reset its own privacy permissions."},
             {{Outcome::Refused{Refusal::notReverseDNS}},
              "Larkspan does not reset privacy permissions for this bundle identifier."},
             {{Outcome::Failed{Report{2, "x", "failed text"}}}, "failed text"},
             {{Outcome::Succeeded{Report{0, "", "done text"}}}, "done text"}})
        EXPECT_EQ(c.outcome.userText(), c.text);
}

// A reset that went through sends the user to the system's privacy
// settings for what it cannot reset only where those settings open from
// here; elsewhere it ends with the confirmation.
TEST(PrivacyResetTest, ResetRunsTheToolOnceAndRecordsSuccess)
{
    // The setting outlives a single call, so it is put back by a destructor, which also runs when
    // an ASSERT leaves the test early.
    struct AnswerRestored {
        ~AnswerRestored() { SystemSettings::setAvailableForTesting(std::nullopt); }
    } restored;
    const struct {
        bool settingsOpen;
        // The text is appended straight to the confirmation, hence its leading space.
        const char* after;
    } cases[] = {
        {true, " Some permissions can only be changed in System Settings \u203A Privacy & Security"},
        {false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settingsOpen);
        SystemSettings::setAvailableForTesting(c.settingsOpen);
        // A new folder for each round: the check at the end expects exactly one entry, and a
        // shared file would hold two in the second round.
        TestEnvironment::ThrowawayFolder dir;
        const QString url = PrivacyResetHistory::fileURL(dir.path());
        FakeRunner fake;
        // The line break in the name and the spaces around the identifier are deliberate. The tool
        // must get the trimmed identifier and the message the cleaned name, while the history
        // keeps the name with its line break.
        const Outcome outcome = reset(s("Example\nEditor"), s("  com.example.editor "), kAt, url, fake.runner());
        ASSERT_EQ(fake.calls.size(), 1);
        // The second item is the time limit in seconds as the fake noted it, not an argument of
        // the tool.
        EXPECT_EQ(fake.calls.first(), (QStringList{"/usr/bin/tccutil", "5", "reset", "All", "com.example.editor"}));
        // get_if gives null when the outcome holds another alternative, so the ASSERT below has to
        // come before the report is read.
        const auto* done = std::get_if<Outcome::Succeeded>(&outcome.value);
        ASSERT_NE(done, nullptr);
        EXPECT_EQ(done->report.exitCode, 0);
        EXPECT_EQ(done->report.stderrSummary, QString());
        EXPECT_EQ(done->report.message, confirmationText(s("Example Editor")) + QString::fromUtf8(c.after));
        EXPECT_EQ(outcome.userText().contains(u"System Settings"), c.settingsOpen);
        // The name is kept as passed; the folder was made; "/" escaped, keys in order.
        EXPECT_EQ(readAll(url),
                  QByteArray("[{\"startedAt\":\"2026-12-14T09:30:05Z\",\"appName\":\"Example\\nEditor\"}]"));
    }
}

TEST(PrivacyResetTest, RefusedEmptyAndFailedResetsRunOrRecordAsTheySay)
{
    // One fake and one history path serve all the calls below, so the checks on them speak for the
    // whole series.
    TestEnvironment::ThrowawayFolder dir;
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    FakeRunner fake;
    EXPECT_EQ(reset(s("X"), s(" \n"), kAt, url, fake.runner()), Outcome{Outcome::Unavailable{}});
    EXPECT_EQ(reset(s("X"), s("com.apple.mail"), kAt, url, fake.runner()), Outcome{Outcome::Refused{Refusal::apple}});
    // The hyphen in front matters: passed on, such an identifier could be read by a command-line
    // tool as an option.
    EXPECT_EQ(reset(s("X"), s("-all.example"), kAt, url, fake.runner()),
              Outcome{Outcome::Refused{Refusal::notReverseDNS}});
    EXPECT_EQ(reset(s("X"), s("com.exämple.app"), kAt, url, fake.runner()),
              Outcome{Outcome::Refused{Refusal::notReverseDNS}});
    EXPECT_TRUE(fake.calls.isEmpty()); // refused before any tool runs

    // The error text is still empty here, so the message ends after the exit code. The empty name
    // shows that the fallback name reaches failure messages too.
    fake.status = 1;
    EXPECT_EQ(reset(s(""), s("com.example.a"), kAt, url, fake.runner()),
              (Outcome{Outcome::Failed{
                  Report{1, "", "Privacy permissions for This application were not reset. Exit code 1."}}}));
    fake.status = 124;
    // The summary skips the empty first line and drops "more". The message then repeats that
    // summary after the exit code.
    fake.error = s("\nThe command timed out.\nmore");
    EXPECT_EQ(reset(s("Example"), s("com.example.a"), kAt, url, fake.runner()),
              (Outcome{Outcome::Failed{Report{124, "The command timed out.",
                                              "Privacy permissions for Example were not reset. Exit code 124. The "
                                              "command timed out."}}}));
    // Neither a refusal nor a failed run leaves a trace: the file is not even created.
    EXPECT_FALSE(QFile::exists(url));
}

TEST(PrivacyResetTest, OutsideTestsAMissingToolFailsWithTheRunnersText)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    {
        // Unit tests and fixtures succeed without running anything...
        const Outcome fixture =
            TestEnvironment::offGuiThread([&] { return reset(s("Example"), s("com.example.a"), kAt, url); });
        EXPECT_TRUE(fixture.succeeded());
        EXPECT_TRUE(QFile::exists(url));
    }
    // ...a real reset meets a host without the tool.
    TestEnvironment::ScopedEnv noTests("LARKSPAN_UNIT_TESTS", nullptr);
    // Both variables stay cleared for the rest of the test, since the reset below must take the
    // real path.
    TestEnvironment::ScopedEnv noVesk("VESK_UNIT_TESTS", nullptr);
    if (QFile::exists(toolPath()))
        GTEST_SKIP() << "this host has the tool";
    // A tool that cannot be started is reported like one that ran and failed, with exit code 1 and
    // the runner's text as summary. The history file is left out of the check because the first
    // part already made it.
    EXPECT_EQ(TestEnvironment::offGuiThread([&] { return reset(s("Example"), s("com.example.a"), kAt, url); }),
              (Outcome{Outcome::Failed{Report{1, "The command isn't available.",
                                              "Privacy permissions for Example were not reset. Exit code 1. The "
                                              "command isn't available."}}}));
}

TEST(PrivacyResetTest, BundleIdentifierComesFromTheInfoPropertyList)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString app = dir.path() + "/Example.app";
    // The bundle does not exist yet; a missing property list means no identifier rather than an
    // error.
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);
    ASSERT_TRUE(PropertyList::writeFile(app + "/Contents/Info.plist",
                                        QVariantMap{{"CFBundleIdentifier", " com.example.app \n"}}));
    EXPECT_EQ(bundleIdentifier(app), s("com.example.app"));
    // A value that is blank after trimming counts as missing, so callers need not test for an
    // empty identifier.
    ASSERT_TRUE(PropertyList::writeFile(app + "/Contents/Info.plist", QVariantMap{{"CFBundleIdentifier", "  "}}));
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);
    // A number is not turned into the text "42"; the value has to be a string.
    ASSERT_TRUE(PropertyList::writeFile(app + "/Contents/Info.plist", QVariantMap{{"CFBundleIdentifier", 42}}));
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);
    write(app + "/Contents/Info.plist", "not a property list");
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);

    // Bundles come from outside: a link, a huge file or a pipe in place of
    // the list gives none, and at once.
    const QString elsewhere = dir.path() + "/elsewhere.plist";
    // The link's target is a valid list with a good identifier, so an empty answer can come only
    // from the link being rejected.
    ASSERT_TRUE(PropertyList::writeFile(elsewhere, QVariantMap{{"CFBundleIdentifier", "com.example.app"}}));
    QFile::remove(app + "/Contents/Info.plist");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(app + "/Contents/Info.plist").constData()),
              0);
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);
    // The link has to go first: writing through it would change the target and leave the link in
    // place.
    QFile::remove(app + "/Contents/Info.plist");
    // The list is well formed and its padding alone is as long as the limit, so the surrounding
    // XML takes it over. Only its size can be the reason for the empty answer.
    write(app + "/Contents/Info.plist",
          PropertyList::toXml(QVariantMap{{"CFBundleIdentifier", "com.example.app"},
                                          {"Padding", QString(int(PropertyList::kFileLimit), 'x')}}));
    EXPECT_EQ(bundleIdentifier(app), std::nullopt);
    QFile::remove(app + "/Contents/Info.plist");
    StuckPipe::make(app + "/Contents/Info.plist");
    // Starts with a value so that the final check proves the read finished and gave none, not that
    // it never ran.
    std::optional<QString> identifier = s("unread");
    EXPECT_TRUE(StuckPipe::readerReturns({app + "/Contents/Info.plist"}, [&] { identifier = bundleIdentifier(app); }));
    EXPECT_EQ(identifier, std::nullopt);
}

TEST(PrivacyResetHistoryTest, KeepsTheNewest200AndReplacesACorruptFile)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    // Text that does not decode is treated as no history: the next record starts afresh, and the
    // file then holds that one entry.
    write(url, "{ not json");
    ASSERT_TRUE(PrivacyResetHistory::record(s("First"), kAt, url));
    EXPECT_EQ(PrivacyResetHistory::decode(readAll(url)), (QList<Entry>{{"2026-12-14T09:30:05Z", "First"}}));

    // 198 more written at once, then two records: the 201st drops the oldest.
    QList<Entry> full = *PrivacyResetHistory::decode(readAll(url));
    // Numbers 2 to 199 are 198 entries, which with "First" makes 199, one short of the limit.
    for (int i = 2; i <= 199; ++i)
        full.append({"2026-12-14T09:30:05Z", QString::number(i)});
    write(url, PrivacyResetHistory::encode(full));
    ASSERT_TRUE(PrivacyResetHistory::record(s("200"), kAt, url));
    // The 200th entry still fits, so nothing is dropped yet.
    EXPECT_EQ(PrivacyResetHistory::decode(readAll(url))->size(), 200);
    ASSERT_TRUE(PrivacyResetHistory::record(s("201"), kAt, url));
    const auto entries = PrivacyResetHistory::decode(readAll(url));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 200);
    EXPECT_EQ(entries->first().appName, s("2")); // "First" dropped
    EXPECT_EQ(entries->last().appName, s("201"));
}

// Everything here runs as root: the unreadable file is made in a child that
// gives up root, where the read really fails.
TEST(PrivacyResetHistoryTest, AFileThatCannotBeReadIsLeftAlone)
{
    TestEnvironment::ThrowawayFolder dir;
    // The child runs as another user, so it needs access to the folder. The loop below opens each
    // folder between the file and this one in the same way. With the folders writable, the file
    // could be replaced, and its survival shows that record chose not to.
    ASSERT_EQ(chmod(dir.path().toLocal8Bit().constData(), 0777), 0);
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    const QByteArray kept = "[{\"startedAt\":\"2026-01-01T00:00:00Z\",\"appName\":\"Kept\"}]";
    write(url, kept);
    for (QString folder = QFileInfo(url).absolutePath(); folder.startsWith(dir.path());
         folder = QFileInfo(folder).absolutePath())
        chmod(folder.toLocal8Bit().constData(), 0777);
    // Mode 0 stops other users but not root, which is why the parent can still read the file at
    // the end.
    ASSERT_EQ(chmod(url.toLocal8Bit().constData(), 0), 0);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group is given up first, because without root setgid would no longer be allowed.
        // Exit code 3 keeps a failed change of user apart from a failed check.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(3);
        const auto recorded = PrivacyResetHistory::record(s("New"), kAt, url);
        FakeRunner fake;
        const Outcome outcome = reset(s("New"), s("com.example.a"), kAt, url, fake.runner());
        // The two results belong together: the record is turned down as unreadable, yet the reset
        // itself still succeeds, because the permissions were reset whether or not it could be
        // noted.
        const bool ok = !recorded && recorded.error().kind == PrivacyResetHistory::RecordError::Kind::unreadable
            && outcome.succeeded();
        // Merging such a file changes nothing either.
        const ZiveHistory merged = PrivacyResetHistory::merging(ZiveHistory(), url);
        // A failed expectation in the child would not reach the parent's test run, so the verdict
        // travels as an exit code. _exit also skips the exit handlers inherited from the parent.
        _exit(ok && merged.sessions.isEmpty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so this must hold before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(readAll(url), kept);
}

// A pipe in place of the history never holds a reset (which runs on the
// GUI thread) nor the History load: it is unreadable and left alone.
TEST(PrivacyResetHistoryTest, APipeInPlaceOfTheFileIsNeverWaitedOn)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    StuckPipe::make(url);
    // Stays empty if the record succeeds, which would then fail the comparison below.
    std::optional<PrivacyResetHistory::RecordError::Kind> refused;
    ZiveHistory merged;
    // An unusual limit shows that merging hands back the history it was given rather than a fresh
    // one.
    merged.limit = 7;
    ASSERT_TRUE(StuckPipe::readerReturns({url}, [&] {
        const auto recorded = PrivacyResetHistory::record(s("New"), kAt, url);
        if (!recorded)
            refused = recorded.error().kind;
        merged = PrivacyResetHistory::merging(merged, url);
    }));
    EXPECT_EQ(refused, PrivacyResetHistory::RecordError::Kind::unreadable);
    EXPECT_TRUE(merged.sessions.isEmpty());
    EXPECT_EQ(merged.limit, 7);
    // The record did not put a regular file where the pipe was.
    EXPECT_EQ(QFileInfo(url).isFile(), false);
}

TEST(PrivacyResetHistoryTest, MergingAppendsResetSessionsAndSortsStably)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = PrivacyResetHistory::fileURL(dir.path());
    ZiveHistory engine;
    engine.logs.operations = s("/var/log/ops.log");
    engine.limit = 200;
    // The sessions include a time that cannot be parsed, and one equal to a reset added later, to
    // test both odd cases of the sort.
    engine.sessions = {{.command = "clean", .startedAt = "2026-12-14T09:30:05Z", .size = "1GB"},
                       {.command = "purge", .startedAt = "when?", .size = "1KB"},
                       {.command = "uninstall", .startedAt = "2026-12-10T08:00:00Z", .size = "2MB"}};
    engine.deletions = {{.timestamp = "2026-01-01 00:00:00", .path = "/x"}};

    // Missing, empty and corrupt files leave the history exactly as it is.
    EXPECT_EQ(PrivacyResetHistory::merging(engine, url), engine);
    write(url, "[]");
    EXPECT_EQ(PrivacyResetHistory::merging(engine, url), engine);
    // One entry without a name makes the whole file count as corrupt; it is not skipped on its
    // own.
    write(url, "[{\"startedAt\":\"2026-12-14T09:30:05Z\"}]");
    EXPECT_EQ(PrivacyResetHistory::merging(engine, url), engine);

    // Unknown keys and another key order are accepted. So is a time that is no date: the entry
    // stays and is sorted as undated.
    write(url, "[{\"startedAt\":\"2026-12-14T09:30:05Z\",\"appName\":\"Same\\nTime\",\"extra\":1},"
               "{\"startedAt\":\"yesterday\",\"appName\":\"\"},"
               "{\"appName\":\"Newest\",\"startedAt\":\"2026-12-15T00:00:00Z\"}]");
    const ZiveHistory merged = PrivacyResetHistory::merging(engine, url);
    QStringList commands;
    for (const auto& session : merged.sessions)
        commands << session.command;
    // Equal times keep the engine's session first.
    EXPECT_EQ(commands, (QStringList{"Reset permissions for Newest", "clean", "Reset permissions for Same Time",
                                     "uninstall", "purge", "Reset permissions for This application"}));
    const ZiveHistory::Session& reset = merged.sessions.at(0);
    EXPECT_EQ(reset.startedAt, s("2026-12-15T00:00:00Z"));
    // A reset removes no files, so its session has a size of zero, no items and no actions.
    EXPECT_EQ(reset.size, s("0B"));
    EXPECT_EQ(reset.items, 0);
    EXPECT_EQ(reset.actions, ZiveHistory::Session::Actions{});
    EXPECT_EQ(merged.logs, engine.logs);
    EXPECT_EQ(merged.limit, engine.limit);
    EXPECT_EQ(merged.deletions, engine.deletions);
}

} // namespace
