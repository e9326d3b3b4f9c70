#include "engine/ZiveCLI.h"

#include "engine/ZiveDiskScan.h"
#include "engine/ZiveHistory.h"
#include "engine/ZiveStatus.h"

#include "StandInEngine.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>


#include <chrono>

namespace {

using namespace std::chrono_literals;
using TestEnvironment::ScopedEnv;

std::optional<QByteArray> slice(const char16_t* text)
{
    return ZiveCLI::jsonSlice(QString::fromUtf16(text));
}

// The first opening bracket decides which kind is counted, and the value ends when that kind is
// balanced again. Brackets inside strings are skipped, which means escaped quotes have to be
// followed correctly. The slice is not checked as JSON here, so "[INFO]" is a valid result.
TEST(ZiveCLIJsonTest, SlicesTheFirstBalancedValue)
{
    struct Case {
        const char16_t* text;
        std::optional<QByteArray> json;
    };
    // In the row that never closes, the braces go to depth 1, then 2, then back to 1 and never
    // reach 0, so there is no value.
    const Case cases[] = {
        {u"Collecting...\n{\"a\": 1}\nDone.", QByteArray(R"({"a": 1})")},
        {u"{\"path\": \"/x/}{/y\", \"b\": {}} tail}", QByteArray(R"({"path": "/x/}{/y", "b": {}})")},
        {u"{\"q\": \"say \\\"}\\\" now\"} after", QByteArray(R"({"q": "say \"}\" now"})")},
        {u"{\"a\": \"\\\\\"} x}", QByteArray(R"({"a": "\\"})")},        // escaped backslash, then the real quote
        {u"\\ {\"a\": 1} \\", QByteArray(R"({"a": 1})")},               // backslashes outside strings
        {u"{\"a\": [1, {\"b\": 2}", std::nullopt},                       // never closed
        {u"no json here", std::nullopt},
        {u"", std::nullopt},
        {u"[INFO] starting\n{\"a\": 1}", QByteArray("[INFO]")},          // the first opener wins
        {u"[1, [2, 3]] {\"a\": 1}", QByteArray("[1, [2, 3]]")},
        {u"{\"a\": \"]\", \"b\": [1]}", QByteArray(R"({"a": "]", "b": [1]})")}, // the other kind is text
        {u"{\"city\": \"Z\u00fcrich \u20ac\"}", QString::fromUtf16(u"{\"city\": \"Z\u00fcrich \u20ac\"}").toUtf8()},
        // A bracket carrying a combining mark is not a bracket.
        {u"{\u0301 {\"a\": 1}", QByteArray(R"({"a": 1})")},
        {u"{\"a\": 1}\u0301 }", QString::fromUtf16(u"{\"a\": 1}\u0301 }").toUtf8()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slice(c.text), c.json) << QString::fromUtf16(c.text).toStdString();
}

// A small record of our own, so the generic path is tested apart from the
// engine's real records.
struct Probe {
    QString host;
    qint64 uptimeSeconds = 0;
    // The lookup uses the converted name, so "uptime_seconds" in the answer is read as
    // "uptimeSeconds". A missing field gives a default, not an error.
    static Probe fromJson(const LenientJson& json)
    {
        return {json.text("host"), json.integer("uptimeSeconds")};
    }
};

// The order of the members matters. The engine and fixture paths are built from dir, and the
// environment variable from fixture, so each must be declared after what it uses. Destruction runs
// the other way round, which drops the variable before the folder it points into.
struct JsonFixture {
    TestEnvironment::ThrowawayFolder dir;
    QString engine = StandInEngine::install(dir.path() + QStringLiteral("/prefix"));
    QString fixture = dir.path() + QStringLiteral("/canned");
    // With no well-known paths, an engine installed on the machine can't be picked up by accident.
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}, .killGrace = 200ms}};
    ScopedEnv fixtureEnv{"STANDIN_FIXTURE", fixture.toUtf8()};
    JsonFixture()
    {
        cli.setOverridePath(engine);
        QDir().mkpath(fixture);
    }
    // Each call replaces the earlier answer, which lets a loop reuse one name. The file is closed
    // when the function returns, so the bytes are written out before the engine is started.
    void can(const char* name, const QByteArray& text)
    {
        QFile file(fixture + QLatin1Char('/') + QString::fromUtf8(name));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
    }
};

TEST(ZiveCLIJsonTest, RunJsonCutsAndDecodes)
{
    JsonFixture f;
    ScopedEnv noise("STANDIN_NOISE", "1");
    ScopedEnv escapes("STANDIN_ESCAPES", "1");
    // The extra field is ignored, so an engine that reports more than the record knows still
    // decodes.
    f.can("status.json", R"({"host": "mac", "uptime_seconds": 42, "extra": [1]})");
    const auto probe = TestEnvironment::offGuiThread(
        [&] { return f.cli.runJSON<Probe>({QStringLiteral("status")}, 10s); });
    // The assertion must come first, since the value may be read only after a success.
    ASSERT_TRUE(probe) << probe.error().description().toStdString();
    EXPECT_EQ(probe->host, QStringLiteral("mac"));
    EXPECT_EQ(probe->uptimeSeconds, 42);
}

// The stand-in engine's canned answers decode into the engine's records,
// with the text around them cut away.
TEST(ZiveCLIJsonTest, StandInAnswersDecodeIntoTheEngineRecords)
{
    TestEnvironment::ThrowawayFolder dir;
    ZiveCLI cli{ZiveCLI::Setup{.wellKnownPaths = {}}};
    cli.setOverridePath(StandInEngine::install(dir.filePath(QStringLiteral("prefix"))));
    ScopedEnv noise("STANDIN_NOISE", "1");

    const auto status = TestEnvironment::offGuiThread(
        [&] { return cli.runJSON<ZiveStatus>({QStringLiteral("status")}, 45s); });
    ASSERT_TRUE(status) << status.error().description().toStdString();
    EXPECT_EQ(status->host, QStringLiteral("demo-mac"));
    EXPECT_EQ(status->memory.pressure, QStringLiteral("warn"));
    EXPECT_EQ(status->disks.size(), 2);
    EXPECT_EQ(status->topProcesses.size(), 3);

    const auto history = TestEnvironment::offGuiThread([&] { return cli.runJSON<ZiveHistory>(
        {QStringLiteral("history"), QStringLiteral("--json"), QStringLiteral("--limit"), QStringLiteral("200")}, 90s); });
    ASSERT_TRUE(history);
    // The record should carry the same limit that was passed on the command line.
    EXPECT_EQ(history->limit, 200);
    EXPECT_EQ(history->sessions.size(), 3);
    EXPECT_EQ(history->deletions.size(), 3);

    // The space and the quotes have to survive both the argument list and the escaping in the
    // JSON, so the path is compared in full below.
    const QString folder = QStringLiteral("/Users/demo/Quoted \"Stuff\"");
    const auto scan = TestEnvironment::offGuiThread(
        [&] { return cli.runJSON<ZiveDiskScan>({QStringLiteral("analyze"), QStringLiteral("--json"), folder}, 900s); });
    ASSERT_TRUE(scan);
    EXPECT_EQ(scan->path, folder);
    ASSERT_EQ(scan->entries.size(), 5);
    EXPECT_EQ(scan->entries[0].path, folder + QStringLiteral("/Library"));
    EXPECT_EQ(scan->largeFiles.size(), 2);
}

TEST(ZiveCLIJsonTest, RunJsonFailures)
{
    JsonFixture f;
    const QStringList status = {QStringLiteral("status")};
    const QString unreadable =
        QStringLiteral("Couldn\u2019t read the cleanup engine\u2019s output. It may have changed its format.");
    struct Case {
        QByteArray output;
        const char* exitStatus;
        ZiveCLIError::Kind kind;
    };
    // The exit status is judged before the text, so good JSON with status 1 is commandFailed. For
    // the warning line the slice is "[WARN]", because the first opener wins, and the good object
    // after it is never reached. An array is cut out whole but then refused, as a record needs an
    // object.
    const Case cases[] = {
        {R"({"host": "mac"})", "1", ZiveCLIError::Kind::commandFailed}, // valid JSON, non-zero exit
        {"nothing to see", "0", ZiveCLIError::Kind::decodingFailed},
        {R"({"host": "mac")", "0", ZiveCLIError::Kind::decodingFailed},  // never closed
        {R"([{"host": "mac"}])", "0", ZiveCLIError::Kind::decodingFailed}, // not an object
        {"[WARN] low disk\n{\"host\": \"mac\"}", "0", ZiveCLIError::Kind::decodingFailed},
        {R"({"host": "mac",})", "0", ZiveCLIError::Kind::decodingFailed}, // trailing comma
        {R"({"n": NaN})", "0", ZiveCLIError::Kind::decodingFailed},
    };
    for (const Case& c : cases) {
        f.can("status.json", c.output);
        // Declared inside the loop so that each row's exit status ends with its own round.
        ScopedEnv exitStatus("STANDIN_EXIT", c.exitStatus);
        const auto result = TestEnvironment::offGuiThread([&] { return f.cli.runJSON<Probe>(status, 10s); });
        ASSERT_FALSE(result) << c.output.constData();
        EXPECT_EQ(result.error().kind, c.kind) << c.output.constData();
        if (c.kind == ZiveCLIError::Kind::decodingFailed) {
            // The detail holds the command that was run, while the description shown to the user
            // stays general.
            EXPECT_EQ(result.error().detail, QStringLiteral("status"));
            EXPECT_EQ(result.error().description(), unreadable);
        } else {
            // A failed command carries the result of its run, which is where the exit code in the
            // message comes from.
            EXPECT_EQ(result.error().result.status, 1);
            EXPECT_EQ(result.error().description(), QStringLiteral("The cleanup engine exited with code 1."));
        }
    }

    // Failures of the run pass through unchanged.
    f.cli.setOverridePath(std::nullopt);
    // No well-known path is given and SHELL names a program that doesn't exist, so no engine can
    // be found and the run never starts. The short limit keeps the shell lookup from holding up
    // the test.
    ZiveCLI missing{ZiveCLI::Setup{.wellKnownPaths = {}, .shellLookupLimit = 1ms}};
    ScopedEnv shell("SHELL", "/nonexistent/shell");
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return missing.runJSON<Probe>(status, 10s); }).error(), ZiveCLIError::notInstalled());
    EXPECT_EQ(TestEnvironment::offGuiThread(
        [&] { return f.cli.runJSON<Probe>({QStringLiteral("optimize")}, 10s); }).error().kind,
              ZiveCLIError::Kind::commandFailed);
}

TEST(ZiveCLIJsonTest, VersionReadsTheNumberOnly)
{
    JsonFixture f;
    struct Case {
        QByteArray output;
        std::optional<QString> version;
    };
    const Case cases[] = {
        {"zive 1.27.3\n", QStringLiteral("1.27.3")},
        {"  version 2.10 (build 7)\n", QStringLiteral("2.10")},
        {"1.2.3.4", QStringLiteral("1.2.3")},
        {"42\n", QStringLiteral("42")},          // no dot: the whole output
        {"release candidate", QStringLiteral("release candidate")},
        {"zive nightly\n", std::nullopt},         // no number, names the engine
        {"\n \n", std::nullopt},
    };
    for (const Case& c : cases) {
        f.can("version.txt", c.output);
        EXPECT_EQ(TestEnvironment::offGuiThread([&] { return f.cli.version(); }), c.version) << c.output.constData();
    }
    // The exit status and standard error are ignored; a failed run gives nothing.
    f.can("version.txt", "v3.1\n");
    {
        ScopedEnv exitStatus("STANDIN_EXIT", "9");
        // The number on standard error differs from the canned one, so reading the wrong stream
        // would show up as 9.9.9.
        ScopedEnv stderrText("STANDIN_STDERR", "mo: 9.9.9");
        EXPECT_EQ(TestEnvironment::offGuiThread([&] { return f.cli.version(); }), QStringLiteral("3.1"));
    }
    f.cli.setOverridePath(f.dir.filePath(QStringLiteral("missing")));
    ZiveCLI missing{ZiveCLI::Setup{.wellKnownPaths = {}, .shellLookupLimit = 1ms}};
    ScopedEnv shell("SHELL", "/nonexistent/shell");
    // An engine that can't be found gives an empty optional, the same as output without a usable
    // version; the caller can't tell the two apart.
    EXPECT_EQ(TestEnvironment::offGuiThread([&] { return missing.version(); }), std::nullopt);
}

} // namespace
