#include "engine/UninstallList.h"

#include "StandInEngine.h"
#include "design/formats/ByteFormat.h"
#include "engine/ZiveCLI.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using UninstallList::Failure;
using UninstallList::Notice;
using UninstallList::Rows;

// The two objects spell the same facts differently: bundle_id and bundleIdentifier, path and
// app_path, a size as text and a size as a number of bytes. Both must fill the same fields.
const QString kTwoApps = QStringLiteral(
    R"([{"name":"Editor","bundle_id":"com.example.editor","path":"/Applications/Editor.app","size":"12 MB","token":"editor"},)"
    R"({"display_name":"Notes","bundleIdentifier":"com.example.notes","app_path":"/Applications/Notes.app","size":1500000}])");

// A notice or failure gives empty rows instead of throwing, so the checks on counts and names are
// what reveal it. Returning a copy lets callers pass a temporary outcome.
Rows rowsOf(const UninstallList::Outcome& outcome)
{
    const Rows* rows = std::get_if<Rows>(&outcome);
    return rows ? *rows : Rows{};
}

QStringList namesOf(const Rows& rows)
{
    QStringList names;
    for (const ZiveApp& app : rows.apps)
        names.append(app.name);
    return names;
}

} // namespace

TEST(UninstallListJson, BareOrWrappedArrays)
{
    const Rows rows = rowsOf(UninstallList::parse(kTwoApps, QString(), 0));
    ASSERT_EQ(rows.apps.size(), 2);
    EXPECT_FALSE(rows.partial);
    const ZiveApp& editor = rows.apps.at(0);
    EXPECT_EQ(editor.name, QStringLiteral("Editor"));
    EXPECT_EQ(editor.bundleId, QStringLiteral("com.example.editor"));
    EXPECT_EQ(editor.source, QStringLiteral("App"));
    // This comes from "token", not from the name shown to the user.
    EXPECT_EQ(editor.uninstallName, QStringLiteral("editor"));
    EXPECT_EQ(editor.size, QStringLiteral("12 MB"));
    EXPECT_EQ(rows.apps.at(1).name, QStringLiteral("Notes"));
    EXPECT_EQ(rows.apps.at(1).path, QStringLiteral("/Applications/Notes.app"));
    // A numeric size is formatted as a byte count, while the text "12 MB" above is kept as
    // written.
    EXPECT_EQ(rows.apps.at(1).size, ByteFormat::string(1500000));

    const QString wrapped = QStringLiteral("{\"applications\": ") + kTwoApps + QStringLiteral("}");
    // Comparing the whole Rows value shows that the wrapper changes neither the apps nor the
    // partial flag.
    EXPECT_EQ(rowsOf(UninstallList::parse(wrapped, QString(), 0)), rows);
    const QString otherKey = QStringLiteral("{\"programs\": ") + kTwoApps + QStringLiteral("}");
    // An array under a key the parser doesn't know is not picked up, even though the run succeeded
    // and the array is valid.
    EXPECT_TRUE(std::holds_alternative<Failure>(UninstallList::parse(otherKey, QString(), 0)));
}

TEST(UninstallListJson, FieldFallbacks)
{
    // The first row's name passes over a blank "name" and a numeric "display_name" before
    // "displayName" is accepted and trimmed. Of the five elements, the one with just a version and
    // the bare 42 are dropped, which leaves three.
    const auto apps = UninstallList::apps(QByteArray(
        R"([{"name":"  ","display_name":7,"displayName":" Shown ","source":"","size":"","size_display":" 3 GB "},)"
        R"({"name":"Only"},)"
        R"({"version":"1.0"},)"
        R"({"bundleID":"com.example.x","size":true,"sizeDisplay":"1 KB","install_source":"Homebrew"},)"
        R"(42])"));
    ASSERT_TRUE(apps);
    ASSERT_EQ(apps->size(), 3);
    EXPECT_EQ(apps->at(0).name, QStringLiteral("Shown"));
    EXPECT_EQ(apps->at(0).source, QStringLiteral("App"));
    EXPECT_EQ(apps->at(0).size, QStringLiteral("3 GB"));
    EXPECT_EQ(apps->at(1).name, QStringLiteral("Only"));
    EXPECT_TRUE(apps->at(1).path.isEmpty());
    // A bundle identifier is enough to keep a row without a name.
    EXPECT_TRUE(apps->at(2).name.isEmpty());
    EXPECT_EQ(apps->at(2).source, QStringLiteral("Homebrew"));
    // The boolean "size" is not usable, so the next spelling supplies the text.
    EXPECT_EQ(apps->at(2).size, QStringLiteral("1 KB"));

    // An empty array is a real answer with no apps. An array that has elements but no usable one
    // gives nullopt, so callers can tell "nothing installed" from "not understood".
    EXPECT_EQ(UninstallList::apps("[]"), QList<ZiveApp>{});
    EXPECT_EQ(UninstallList::apps("[1, {\"x\": 1}]"), std::nullopt);
    EXPECT_EQ(UninstallList::apps("{\"apps\": {}}"), std::nullopt);
    // A known key with the wrong type doesn't end the search; the array under "items" is still
    // found.
    EXPECT_EQ(UninstallList::apps("{\"apps\": 1, \"items\": []}"), QList<ZiveApp>{});
    EXPECT_EQ(UninstallList::apps("not json"), std::nullopt);
}

TEST(UninstallListJson, StreamsNoiseDuplicatesAndRepairs)
{
    // Progress text around the JSON; a list on standard error wins when both have one.
    const QString out = QStringLiteral("Scanning…\n") + kTwoApps + QStringLiteral("\nDone.");
    const QString err = QStringLiteral(R"(warn: [{"name":"Late","path":"/Applications/Late.app"}])");
    EXPECT_EQ(namesOf(rowsOf(UninstallList::parse(out, err, 0))), QStringList{QStringLiteral("Late")});
    EXPECT_EQ(namesOf(rowsOf(UninstallList::parse(out, QString(), 0))).size(), 2);

    // The first row wins. A and B share the path /p, so B goes. The two bare C rows match by name
    // and collapse into one, but the C with a bundle identifier is a different app and stays.
    const QString duplicates = QStringLiteral(
        R"([{"name":"A","path":"/p"},{"name":"B","path":"/p"},{"name":"C"},{"name":"C"},{"name":"C","bundle_id":"com.x.c"}])");
    EXPECT_EQ(namesOf(rowsOf(UninstallList::parse(duplicates, QString(), 0))),
              (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("C")}));

    // Cut off inside the third object: the two complete ones, marked partial.
    const QString cut = QStringLiteral(
        R"({"apps": [{"name":"One","path":"/a"}, {"name":"Two","path":"/b","note":"has ] and } inside"}, {"name":"Thr)");
    Rows rows = rowsOf(UninstallList::parse(cut, QString(), 0));
    // The brackets inside the second object's note are text. Counting them would end that object
    // or the list too early and lose "Two".
    EXPECT_EQ(namesOf(rows), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_TRUE(rows.partial);

    // A finished list with a non-zero status is partial too.
    EXPECT_TRUE(rowsOf(UninstallList::parse(kTwoApps, QString(), 1)).partial);
}

TEST(UninstallListJson, ValueScanner)
{
    // The brace inside the string closes nothing, the nested [2] is not reported separately, and
    // the unclosed "[3" yields no value.
    EXPECT_EQ(UninstallList::jsonValues(QStringLiteral(R"(a {"k":"}"} b [1,[2]] [3)")),
              (QList<QByteArray>{R"({"k":"}"})", "[1,[2]]"}));
    // The outer bracket never closes, so the scan goes on inside it and returns the two complete
    // objects, one with an escaped quote before its brace.
    EXPECT_EQ(UninstallList::jsonValues(QStringLiteral(R"([{"a":"\"{"}, {"b":1})")),
              (QList<QByteArray>{R"({"a":"\"{"})", R"({"b":1})"}));
    // A bracket carrying a combining mark is a letter, not structure.
    EXPECT_EQ(UninstallList::jsonValues(QStringLiteral("[1") + QStringLiteral("]") + QChar(0x0301) + QStringLiteral(" ]")),
              (QList<QByteArray>{(QStringLiteral("[1]") + QChar(0x0301) + QStringLiteral(" ]")).toUtf8()}));
    // Recovery needs at least one complete object; loose numbers don't count.
    EXPECT_EQ(UninstallList::recoveredArray(QStringLiteral("[1, 2, 3")), std::nullopt);
    // The finished array is passed over. The open one is cut after its last complete object and
    // closed.
    EXPECT_EQ(UninstallList::recoveredArray(QStringLiteral("[{}] [{\"a\":1},{\"b\"")), QByteArray("[{\"a\":1}]"));
    EXPECT_EQ(UninstallList::recoveredArray(QString()), std::nullopt);

    // Thousands of unclosed openers finish in bounded time.
    const QString openers(200000, QLatin1Char('['));
    // Rescanning to the end for each opener would take about 20 billion steps here, half of 200000
    // squared.
    EXPECT_TRUE(UninstallList::jsonValues(openers).isEmpty());
    EXPECT_EQ(UninstallList::recoveredArray(openers), std::nullopt);
}

TEST(UninstallListTable, ColumnsAndRows)
{
    // A gap is a run of at least two spaces. Single spaces stay inside a name, and a tab followed
    // by one space does not split a column.
    EXPECT_EQ(UninstallList::columnsSeparatedByGap(QStringLiteral("Disk Tool Pro   com.x.disk  disk-tool\t 12 MB")),
              (QStringList{QStringLiteral("Disk Tool Pro"), QStringLiteral("com.x.disk"), QStringLiteral("disk-tool\t 12 MB")}));
    // Three rows survive. "Old" and "App" split into two columns and are joined again with one
    // space, since the bundle column marks where the name ends. "unknown" is allowed there but
    // "nodot" is not. A missing size is fine, whereas a row of only two columns is dropped, as are
    // the header, the rule and the footer.
    const QString table = QStringLiteral(
        "NAME            BUNDLE ID        UNINSTALL    SIZE\n"
        "-------------------------------------------------\n"
        "Disk Tool Pro   com.x.disk       disk-tool    12 MB\n"
        "  Old   App     unknown          old-app      3 GB\r\n"
        "Broken          nodot            broken       1 MB\n"
        "Tiny            com.x.tiny       tiny\n"
        "Two columns     com.x.two\n"
        "3 application(s) found\n");
    const QList<ZiveApp> rows = UninstallList::parseTable(table);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0).name, QStringLiteral("Disk Tool Pro"));
    EXPECT_EQ(rows.at(0).size, QStringLiteral("12 MB"));
    EXPECT_EQ(rows.at(0).uninstallName, QStringLiteral("disk-tool"));
    EXPECT_EQ(rows.at(1).name, QStringLiteral("Old App"));
    EXPECT_EQ(rows.at(1).bundleId, QStringLiteral("unknown"));
    EXPECT_EQ(rows.at(2).name, QStringLiteral("Tiny"));
    EXPECT_TRUE(rows.at(2).size.isEmpty());
    EXPECT_EQ(rows.at(2).source, QStringLiteral("App"));

    // With no JSON in the text the table is used, and the non-zero status marks its rows as
    // partial.
    const Rows parsed = rowsOf(UninstallList::parse(table, QString(), 2));
    EXPECT_EQ(parsed.apps.size(), 3);
    EXPECT_TRUE(parsed.partial);
}

TEST(UninstallListOutcome, NoticesAndFailures)
{
    // This message stands in when no line of the output is fit to show.
    const QString none = QStringLiteral("The application list didn’t come back.");
    const Notice emptyScan = std::get<Notice>(UninstallList::parse(QStringLiteral("[]"), QString(), 0));
    EXPECT_TRUE(emptyScan.text.startsWith(QStringLiteral("The scan finished without any applications.")));

    // The same empty list is a notice after a clean exit but a failure after status 1, unless the
    // output itself says that no applications were found, as in the next check.
    EXPECT_EQ(UninstallList::parse(QStringLiteral("[]"), QString(), 1), UninstallList::Outcome(Failure{QStringLiteral("[]")}));
    EXPECT_EQ(UninstallList::parse(QStringLiteral("[]\nNo applications found"), QString(), 1),
              UninstallList::Outcome(Notice{QStringLiteral("No applications found")}));
    EXPECT_EQ(UninstallList::parse(QString(), QString(), 1), UninstallList::Outcome(Failure{none}));

    // The branded line is withheld; the permission line is the one shown.
    EXPECT_EQ(UninstallList::parse(QStringLiteral("[1]"), QStringLiteral("zive: scanning\nPermission denied on /Applications\nbye\n"), 1),
              UninstallList::Outcome(Failure{QStringLiteral("Permission denied on /Applications")}));
    EXPECT_EQ(UninstallList::presentable(QStringLiteral("mo crashed\n\n")), none);
    // Without an error-like line, the last non-blank line is shown, trimmed.
    EXPECT_EQ(UninstallList::presentable(QStringLiteral("  first  \n  last  \n")), QStringLiteral("last"));
    // A line mentioning an error beats a later one, whatever its letter case.
    EXPECT_EQ(UninstallList::presentable(QStringLiteral("an ERROR here\nlast")), QStringLiteral("an ERROR here"));
}

TEST(UninstallListOutcome, InvalidTextNeverCrashes)
{
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 needs a continuation byte that 0x28 is not.
    // Decoding puts replacement characters in their place, so the JSON structure survives and the
    // app still has a name.
    const QString junk = QString::fromUtf8(QByteArray("\xff\xfe{\"apps\":[{\"name\":\"\xc3\x28\"}]}\0\x01[", 26));
    const UninstallList::Outcome outcome = UninstallList::parse(junk, junk, 0);
    EXPECT_TRUE(std::holds_alternative<Rows>(outcome));
}

TEST(UninstallListOutcome, ReadsTheStandInEnginesList)
{
    TestEnvironment::ThrowawayFolder prefix;
    ASSERT_TRUE(prefix.isValid());
    ZiveCLI engine;
    engine.setOverridePath(StandInEngine::install(prefix.path()));
    {
        const auto run = TestEnvironment::offGuiThread(
            [&] { return engine.run({QStringLiteral("uninstall"), QStringLiteral("--list")}, std::nullopt, std::chrono::seconds(240)); });
        ASSERT_TRUE(run);
        const Rows rows = rowsOf(UninstallList::parse(run->standardOutput, run->standardError, run->status));
        EXPECT_EQ(namesOf(rows), (QStringList{QStringLiteral("Example"), QStringLiteral("Browser"), QStringLiteral("Editor")}));
        EXPECT_FALSE(rows.partial);
    }
    {
        // Progress text around it, colour codes, and a failing exit status.
        TestEnvironment::ScopedEnv noise("STANDIN_NOISE", "1");
        TestEnvironment::ScopedEnv escapes("STANDIN_ESCAPES", "1");
        TestEnvironment::ScopedEnv status("STANDIN_EXIT", "1");
        const auto run = TestEnvironment::offGuiThread(
            [&] { return engine.run({QStringLiteral("uninstall"), QStringLiteral("--list")}, std::nullopt, std::chrono::seconds(240)); });
        ASSERT_TRUE(run);
        const Rows rows = rowsOf(UninstallList::parse(run->standardOutput, run->standardError, run->status));
        EXPECT_EQ(rows.apps.size(), 3);
        // The same three apps are read as in the quiet run; the exit status alone makes the list
        // partial.
        EXPECT_TRUE(rows.partial);
    }
}
