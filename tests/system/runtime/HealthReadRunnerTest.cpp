/*
 * Exercises how HealthReadRunner obtains drive and power readings in three situations: with a
 * fixture home adopted, in unit-test mode without one, and with the unit-test variable removed so
 * that real child processes run. The adopted home is process-wide state that the runner consults,
 * so the fixture class resets LarkspanRuntime around the tests. Readings come back as bytes or as
 * an error whose kind is compared, and property-list answers are parsed back into maps before
 * their keys are checked. Small shell scripts stand in for the tools, and a marker file that a
 * script would touch shows whether a process was started.
 */
#include "system/runtime/HealthReadRunner.h"
#include "system/probes/PropertyList.h"

#include "system/ToolScripts.h"
#include "platform/GuiThread.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <chrono>
#include <future>

namespace {

using TestEnvironment::ScopedEnv;
using ReadKind = HealthReadError::Kind;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class HealthReadRunnerTest : public ::testing::Test {
protected:
    // Resetting before as well as after keeps a test independent of whatever ran earlier in the
    // same process.
    void SetUp() override { LarkspanRuntime::resetForTesting(); }
    void TearDown() override { LarkspanRuntime::resetForTesting(); }

    // Adopts with an empty environment, so variables of the test process cannot influence the
    // simulated answers, then creates the folder the runner reads from. Tests that need the
    // unadopted state simply do not call it.
    void adoptFixture()
    {
        LarkspanRuntime::adopt({QStringLiteral("--fixture-home"), fixture.path()}, {});
        QDir().mkpath(HealthReadRunner::fixtureFolder(QDir::cleanPath(fixture.path())));
    }
    // Needs adoptFixture() first, because opening a QFile for writing does not create missing
    // parent folders. The file is closed when the helper returns, so the bytes are on disk before
    // a reading looks for them.
    void writeFixture(const QString& name, const QByteArray& bytes)
    {
        QFile file(HealthReadRunner::fixtureFolder(QDir::cleanPath(fixture.path())) + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    TestEnvironment::ThrowawayFolder fixture;
    ToolScripts tools;
};

// A successful reading carries no error to ask, so it maps to the value-initialised kind and
// error() is reached only for a failed one.
ReadKind kindOf(const HealthReadRunner::Reading& reading)
{
    return reading ? ReadKind{} : reading.error().kind;
}

// Real readings are refused on the GUI thread; run them as their callers do.
template <typename F>
auto inBackground(F&& f)
{
    // The async policy forces a new thread; the default policy could defer the call and run it
    // inside get(), on the very thread that is refused. Because get() blocks until the call ends,
    // the lambdas may capture locals by reference.
    return std::async(std::launch::async, std::forward<F>(f)).get();
}

// The runner finds a fixture by the name derived from the query, so a changed name here would turn
// existing fixture files into missing ones.
TEST_F(HealthReadRunnerTest, NamesFixtureFilesAfterTheReading)
{
    EXPECT_EQ(HealthReadRunner::fixtureFileName(DiskutilQuery::info(QStringLiteral("disk3"))),
              QStringLiteral("info-disk3.plist"));
    EXPECT_EQ(HealthReadRunner::fixtureFileName(DiskutilQuery::listPhysical()),
              QStringLiteral("list-physical.plist"));
    EXPECT_EQ(HealthReadRunner::powerFixtureFileName(), QStringLiteral("power.json"));
    EXPECT_EQ(HealthReadRunner::fixtureFolder(QStringLiteral("/f")),
              QStringLiteral("/f/Library/Application Support/Larkspan/health-fixtures"));
    EXPECT_EQ(DiskutilQuery::info(QStringLiteral("disk0")), DiskutilQuery::info(QStringLiteral("disk0")));
    EXPECT_FALSE(DiskutilQuery::info(QStringLiteral("disk0")) == DiskutilQuery::listPhysical());
}

TEST_F(HealthReadRunnerTest, FixtureModeReadsTheFilesAndRunsNothing)
{
    adoptFixture();
    writeFixture(QStringLiteral("info-disk3.plist"), "<plist>disk3</plist>");
    writeFixture(QStringLiteral("list-physical.plist"), "<plist>list</plist>");

    // Called directly on the test's thread, since reading a fixture involves no waiting for a
    // process. The bytes must come back unchanged.
    const auto info = HealthReadRunner::run(DiskutilQuery::info(QStringLiteral("disk3")));
    ASSERT_TRUE(info);
    EXPECT_EQ(*info, QByteArray("<plist>disk3</plist>"));
    const auto list = HealthReadRunner::run(DiskutilQuery::listPhysical());
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, QByteArray("<plist>list</plist>"));

    // No power.json was written, so the missing file must surface as its own error instead of
    // falling back to a real reading.
    const auto power = HealthReadRunner::powerData();
    ASSERT_FALSE(power);
    EXPECT_EQ(power.error().kind, ReadKind::FixtureMissing);
    EXPECT_EQ(power.error().description(), QStringLiteral("fixture: no data"));
    EXPECT_EQ(kindOf(HealthReadRunner::run(DiskutilQuery::info(QStringLiteral("disk9")))), ReadKind::FixtureMissing);

    // Also outside unit-test mode, a fixture home never lets a tool start.
    ScopedEnv real("LARKSPAN_UNIT_TESTS", nullptr);
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    // launch() takes a program directly and bypasses the lookup by query, so it needs its own
    // proof that the fixture home stops it.
    EXPECT_EQ(kindOf(inBackground([&] { return HealthReadRunner::launch(tool, {}); })), ReadKind::FixtureMissing);
    EXPECT_FALSE(QFile::exists(marker));
}

// Without a fixture home the answer is Unavailable, not FixtureMissing. The launch() call runs on
// the test's own thread and still reports Unavailable, so unit-test mode takes precedence over the
// refusal on the GUI thread.
TEST_F(HealthReadRunnerTest, UnitTestsWithoutAFixtureHomeAreUnavailableAtOnce)
{
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    EXPECT_EQ(kindOf(HealthReadRunner::run(DiskutilQuery::listPhysical())), ReadKind::Unavailable);
    EXPECT_EQ(kindOf(HealthReadRunner::powerData()), ReadKind::Unavailable);
    EXPECT_EQ(kindOf(HealthReadRunner::launch(tool, {})), ReadKind::Unavailable);
    EXPECT_FALSE(QFile::exists(marker));
}

// Where the disk utility is missing, its answers come from the block-device
// lister's listing and the SMART tool's verdicts; a listing that cannot be
// read is a failed reading, never "no drives".
TEST_F(HealthReadRunnerTest, InventoryAnswersFromACapturedListing)
{
    TestEnvironment::ThrowawayFolder block;
    // The number in diskseq becomes the disk's public name, trailing newline ignored: nvme0n1 with
    // "1\n" is listed as disk1, sda with "7\n" as disk7.
    for (const auto& [device, number] : {std::pair{"nvme0n1", "1\n"}, {"sda", "7\n"}}) {
        ASSERT_TRUE(QDir().mkpath(block.filePath(QLatin1String(device))));
        QFile file(block.filePath(QLatin1String(device) + QStringLiteral("/diskseq")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(number);
    }
    const QByteArray listing = R"({"blockdevices": [
        {"name": "nvme0n1", "type": "disk", "model": "SAMSUNG MZVL21T0", "tran": "nvme", "size": 1024209543168, "rm": false},
        {"name": "sda", "type": "disk", "model": "Portable SSD", "tran": "usb", "size": 1000204886016, "rm": false}]})";
    using V = DiskInventory::SmartVerdict;
    QStringList asked;
    V verdict = V::none;
    // Records which device was asked about and returns whatever verdict holds at that moment;
    // capturing by reference lets the loop below change it between readings.
    const auto smart = [&](const QString& device) {
        asked.append(device);
        return verdict;
    };
    const auto answer = [&](const DiskutilQuery& query, const QByteArray& output = {}) {
        // The test is isNull(), not isEmpty(): QByteArray("") is empty but not null, so the
        // empty-output case below really reaches the runner instead of being replaced by the good
        // listing.
        return HealthReadRunner::inventoryAnswer(query, output.isNull() ? listing : output, smart, block.path());
    };

    const auto list = answer(DiskutilQuery::listPhysical());
    ASSERT_TRUE(list);
    EXPECT_EQ(PropertyList::parse(*list).toMap().value(QStringLiteral("WholeDisks")).toStringList(),
              (QStringList{QStringLiteral("disk1"), QStringLiteral("disk7")}));
    // Listing the drives must not query SMART at all; only an info reading does.
    EXPECT_TRUE(asked.isEmpty());

    // Shows which of two keys a verdict fills. A nullptr becomes a null QString, which equals the
    // text of an absent key, so V::none expects neither a status nor a reason.
    const struct {
        V verdict;
        const char* status;
        const char* unavailable;
    } verdicts[] = {
        {V::passed, "Verified", nullptr},
        {V::failing, "Failing", nullptr},
        {V::needsPrivileges, nullptr, "needsPrivileges"},
        {V::asleep, nullptr, "asleep"},
        {V::none, nullptr, nullptr},
    };
    for (const auto& c : verdicts) {
        verdict = c.verdict;
        const auto info = answer(DiskutilQuery::info(QStringLiteral("disk7")));
        ASSERT_TRUE(info);
        const QVariantMap map = PropertyList::parse(*info).toMap();
        EXPECT_EQ(map.value(QStringLiteral("MediaName")), QStringLiteral("Portable SSD"));
        EXPECT_EQ(map.value(QStringLiteral("BusProtocol")), QStringLiteral("USB"));
        EXPECT_EQ(map.value(QStringLiteral("TotalSize")).toLongLong(), 1000204886016);
        // The listing says "rm": false for this USB drive, yet it must not count as internal, so
        // the removable flag alone does not decide.
        EXPECT_EQ(map.value(QStringLiteral("Internal")), false);
        EXPECT_EQ(map.value(QStringLiteral("SMARTStatus")).toString(), QString::fromUtf8(c.status));
        EXPECT_EQ(map.value(HealthReadRunner::smartUnavailableKey()).toString(), QString::fromUtf8(c.unavailable));
    }
    // One question for each of the five verdicts, asked under the device name sda and not under
    // disk7.
    EXPECT_EQ(asked.size(), 5);
    EXPECT_EQ(asked.first(), QStringLiteral("sda"));
    // A disk absent from a readable listing fails as if the tool had exited with an error, which
    // keeps it distinct from an unreadable listing.
    EXPECT_EQ(kindOf(answer(DiskutilQuery::info(QStringLiteral("disk2")))), ReadKind::Exited);

    // Covers empty output, plain error text, JSON of the wrong shape at the top and one level
    // down, and valid JSON cut off after 80 bytes.
    for (const QByteArray& garbage : {QByteArray(""), QByteArray("lsblk: unknown column"), QByteArray("[]"),
                                      QByteArray(R"({"blockdevices": "none"})"), listing.left(80)}) {
        const auto failed = answer(DiskutilQuery::listPhysical(), garbage);
        ASSERT_FALSE(failed) << garbage.constData();
        EXPECT_EQ(failed.error().kind, ReadKind::Unreadable);
        EXPECT_EQ(failed.error().description(), QStringLiteral("The drive list could not be read."));
        EXPECT_EQ(kindOf(answer(DiskutilQuery::info(QStringLiteral("disk7")), garbage)), ReadKind::Unreadable);
    }
}

class HealthReadRunnerRealTest : public HealthReadRunnerTest {
protected:
    // A null value removes the variable for the lifetime of the test object, so it is already gone
    // when SetUp() runs and comes back after TearDown().
    ScopedEnv real{"LARKSPAN_UNIT_TESTS", nullptr};
};

TEST_F(HealthReadRunnerRealTest, ReturnsTheToolsOutputOrItsFailure)
{
    // Echoes its first argument to standard output and noise to standard error; the exact
    // comparison proves that the argument arrives and the two streams are not mixed.
    const QString good = tools.write(QStringLiteral("good"), "printf '%s' \"$1\"; echo noise >&2");
    const auto bytes = inBackground([&] { return HealthReadRunner::launch(good, {QStringLiteral("plist")}); });
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("plist"));

    const QString failing = tools.write(QStringLiteral("failing"), "echo 'Could not find disk' >&2; exit 1");
    const auto exited = inBackground([&] { return HealthReadRunner::launch(failing, {}); });
    ASSERT_FALSE(exited);
    EXPECT_EQ(exited.error().kind, ReadKind::Exited);
    EXPECT_EQ(exited.error().status, 1);

    // The disk utility does not exist here: the same property lists come from
    // this machine's disk inventory.
    const auto listed = inBackground([] { return HealthReadRunner::run(DiskutilQuery::listPhysical()); });
    ASSERT_TRUE(listed);
    const QVariantList names = PropertyList::parse(*listed).toMap().value(QStringLiteral("WholeDisks")).toList();
    // The disks depend on the machine, so only the name's form and the presence of keys are
    // checked; an empty list passes too.
    for (const QVariant& name : names) {
        EXPECT_TRUE(name.toString().startsWith(QLatin1String("disk"))) << name.toString().toStdString();
        const auto info = inBackground([&] { return HealthReadRunner::run(DiskutilQuery::info(name.toString())); });
        ASSERT_TRUE(info);
        const QVariantMap map = PropertyList::parse(*info).toMap();
        EXPECT_TRUE(map.contains(QStringLiteral("TotalSize")));
        EXPECT_TRUE(map.contains(QStringLiteral("Internal")));
    }
    const auto unknown = inBackground([] { return HealthReadRunner::run(DiskutilQuery::info(QStringLiteral("disk999999"))); });
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error().kind, ReadKind::Exited);
}

TEST_F(HealthReadRunnerRealTest, StopsAHangingToolAtTheDeadline)
{
    // The script ignores SIGTERM and loops forever, so a polite request to stop is not enough to
    // end it.
    const QString hang = tools.write(QStringLiteral("hang"), "trap '' TERM; while :; do sleep 0.05; done");
    const auto start = Clock::now();
    const auto reading = inBackground([&] { return HealthReadRunner::launch(hang, {}, 300ms); });
    EXPECT_EQ(kindOf(reading), ReadKind::TimedOut);
    // The bound is the suite's general patience and not the 300 ms deadline, so a slow machine
    // does not fail the test.
    EXPECT_LT(Clock::now() - start, TestEnvironment::patience()); // the tool itself never ends
}

TEST_F(HealthReadRunnerRealTest, RefusesToWaitOnTheGuiThread)
{
    const QString marker = tools.path(QStringLiteral("ran"));
    const QString tool = tools.write(QStringLiteral("tool"), "touch '" + marker.toUtf8() + "'");
    {
        // With the assertion off, the refusal comes back as an ordinary error that can be
        // compared. The enclosing braces switch the assertion on again for the death check below.
        GuiThread::ScopedAssertionOff release;
        EXPECT_EQ(kindOf(HealthReadRunner::launch(tool, {})), ReadKind::RefusedOnMainThread);
    }
    EXPECT_FALSE(QFile::exists(marker));
    // The threadsafe style starts the test binary afresh for the death check instead of continuing
    // in a forked copy, which matters in a process that may have other threads. In builds with
    // NDEBUG the statement is merely executed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEBUG_DEATH((void)HealthReadRunner::launch(tool, {}), "GUI thread");
}

} // namespace
