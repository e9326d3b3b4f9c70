/*
 * Pins how a status sample, a System Junk plan and an engine history become the words, figures and
 * colours of the Dashboard and the menu-bar panel. The small builders at the top make the input, a
 * test changes the readings it cares about, and the results are compared as whole values or field
 * by field. No store, screen or event loop takes part, and the current time is passed in as a
 * fixed value, so ages come out the same on each run. Much of the input sits right on or beside a
 * limit, so moving a limit by one shows up here.
 */
#include "support/TestEnvironment.h"
#include "design/formats/TimeFormat.h"
#include "overview/DashboardCards.h"
#include "overview/DashboardSummary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace DashboardCards;

namespace {

// Other card namespaces have a Tile too.
using DashboardCards::Tile;
using TestEnvironment::s;

// Sets the score and its message alone; the other readings keep their defaults until a test fills
// them in.
ZiveStatus sample(qint64 score, const QString& message = {})
{
    ZiveStatus status;
    status.healthScore = score;
    status.healthScoreMsg = message;
    return status;
}

// The three flags are independent: whether the item is ticked, whether its size could be read, and
// whether it belongs in sums. The path is the same for all items, so tests tell them apart by
// bytes and flags.
SystemJunkPlan::Item item(double bytes, bool selected = true, bool known = true, bool counts = true)
{
    SystemJunkPlan::Item item;
    item.path = s("/home/ann/.cache/x");
    item.bytes = bytes;
    item.isSelected = selected;
    item.sizeKnown = known;
    item.countsInTotal = counts;
    return item;
}

SystemJunkPlan::Category category(JunkCategory kind, QList<SystemJunkPlan::Item> items)
{
    // The kind is stored twice, on the category and on its items, and the two must agree. The list
    // came in by value, so the caller's items are not touched.
    for (SystemJunkPlan::Item& entry : items)
        entry.category = kind;
    return {kind, items};
}

// Leaves exactBytes alone, so the figure shown for such a session comes from parsing the size
// text. A test that wants the exact size sets it afterwards.
ZiveHistory::Session session(const QString& command, const QString& startedAt, const QString& size,
                             qint64 items = 3)
{
    ZiveHistory::Session session;
    session.command = command;
    session.startedAt = startedAt;
    session.size = size;
    session.items = items;
    return session;
}

// The fixed "now" that ages are measured from; session times in these tests are written relative
// to noon on this day.
const QDateTime kNow = QDateTime(QDate(2026, 5, 1), QTime(12, 0, 0));

TEST(DashboardSummaryTest, PressureClauseAndSentence)
{
    struct Case {
        QString pressure;
        QString clause;
    };
    // Blanks and letter case do not matter for the known words: "  Warning \n" and "WARN" give one
    // clause. Empty, blank and "Unknown" count as not measured, while a word outside the list is
    // passed on trimmed.
    const Case cases[] = {
        {s("normal"), s("Memory pressure is normal")},
        {s("  Warning \n"), s("Memory pressure is at a warning level")},
        {s("WARN"), s("Memory pressure is at a warning level")},
        {s("critical"), s("Memory pressure is critical")},
        {s(""), s("Memory pressure was not measured")},
        {s("   "), s("Memory pressure was not measured")},
        {s("Unknown"), s("Memory pressure was not measured")},
        {s(" Elevated "), s("Memory pressure is Elevated")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardSummary::pressureClause(c.pressure), c.clause) << c.pressure.toStdString();

    EXPECT_EQ(DashboardSummary::summarySentence(s("normal"), 5e9, 1.2e9),
              s("Memory pressure is normal and thermals are steady. There is 1.2\u00a0GB of cache, logs and leftovers "
                "you can safely reclaim."));
    EXPECT_EQ(DashboardSummary::summarySentence(s("critical"), 5e9, 0),
              s("Memory pressure is critical. There is junk to review before anything can be removed."));
    // The total decides first.
    EXPECT_EQ(DashboardSummary::summarySentence(s("normal"), 0, 5),
              s("Memory pressure is normal. No cleanup preview yet — run a scan to see what can be reclaimed."));
    // NaN must end in the same sentence as 0. It is not equal to 0, so a plain equality test in
    // the code would let it through to the other sentences.
    EXPECT_EQ(DashboardSummary::summarySentence(s("normal"), std::nan(""), 5),
              s("Memory pressure is normal. No cleanup preview yet — run a scan to see what can be reclaimed."));

    // The tile uses a short word where the sentence uses a clause: "WARN" becomes "Warning", an
    // empty reading "Unknown", and an unlisted word is trimmed and capitalised.
    EXPECT_EQ(DashboardSummary::memoryTileDetail(17'200'000'000, s("normal")), s("of 17.2\u00a0GB · Normal"));
    EXPECT_EQ(DashboardSummary::memoryTileDetail(8'000'000'000, s("WARN")), s("of 8.0\u00a0GB · Warning"));
    EXPECT_EQ(DashboardSummary::memoryTileDetail(0, s("")), s("of 0\u00a0B · Unknown"));
    EXPECT_EQ(DashboardSummary::memoryTileDetail(0, s(" elevated ")), s("of 0\u00a0B · Elevated"));

    // Without a sample the Dashboard has its own sentence.
    EXPECT_EQ(summarySentence(std::nullopt, SystemJunkPlan{}), s("Larkspan is reading a system snapshot."));
    ZiveStatus status = sample(90);
    status.memory.pressure = s("normal");
    SystemJunkPlan plan;
    // Both items are selected, so total and reclaimable part are equal here: 4e9 + 1.2e9 = 5.2e9,
    // printed as 5.2 GB.
    plan.categories = {category(JunkCategory::userCaches, {item(4e9), item(1.2e9, true)})};
    EXPECT_EQ(summarySentence(status, plan),
              s("Memory pressure is normal and thermals are steady. There is 5.2\u00a0GB of cache, logs and leftovers "
                "you can safely reclaim."));
}

TEST(DashboardCardsTest, GradeAndHeadlineOfTheDashboard)
{
    struct Case {
        std::optional<qint64> score; // none: no sample
        QString message;
        QString grade;
        PillTone tone;
        QString headline;
    };
    const QString well = s("Your Mac is running well");
    const QString attention = s("A few things could use attention");
    const QString pressure = s("Your Mac is under pressure");
    // Three scales with different limits are read from one score. The grade changes at 90, 75 and
    // 55, the tone at 80 and 55, the headline at 85 and 65. So 84 is still "Good" with an ok tone
    // but already has the attention headline, and 79 keeps "Good" while its tone turns to warn.
    // Scores outside 0 to 100 fall into the end bands.
    const Case cases[] = {
        {std::nullopt, {}, s("Checking…"), PillTone::muted, s("Reading system status…")},
        {100, {}, s("Excellent"), PillTone::ok, well},
        {90, {}, s("Excellent"), PillTone::ok, well},
        {89, {}, s("Good"), PillTone::ok, well},
        {85, {}, s("Good"), PillTone::ok, well},
        {84, {}, s("Good"), PillTone::ok, attention},
        {80, {}, s("Good"), PillTone::ok, attention},
        {79, {}, s("Good"), PillTone::warn, attention},
        {77, {}, s("Good"), PillTone::warn, attention},
        {75, {}, s("Good"), PillTone::warn, attention},
        {74, {}, s("Fair"), PillTone::warn, attention},
        {65, {}, s("Fair"), PillTone::warn, attention},
        {64, {}, s("Fair"), PillTone::warn, pressure},
        {55, {}, s("Fair"), PillTone::warn, pressure},
        {54, {}, s("Needs attention"), PillTone::bad, pressure},
        {0, {}, s("Needs attention"), PillTone::bad, pressure},
        {-40, {}, s("Needs attention"), PillTone::bad, pressure},
        {250, {}, s("Excellent"), PillTone::ok, well},
    };
    for (const Case& c : cases) {
        // Naming the optional type in one branch is what lets std::nullopt stand in the other; a
        // bare ZiveStatus and std::nullopt have no common type.
        const std::optional<ZiveStatus> status =
            c.score ? std::optional<ZiveStatus>(sample(*c.score, c.message)) : std::nullopt;
        const Grade g = grade(status);
        // The streamed score appears in the failure message only, where -1 marks the row without a
        // sample.
        EXPECT_EQ(g.text, c.grade) << c.score.value_or(-1);
        EXPECT_EQ(g.tone, c.tone) << c.score.value_or(-1);
        EXPECT_EQ(headline(status), c.headline) << c.score.value_or(-1);
    }
    // A named finding wins over the score's words.
    const ZiveStatus found = sample(95, s("Attention: Disk almost full"));
    // The expected headline is taken from worstFinding itself, so this test ties the two together
    // without fixing how the message is cut. The grade stays with the score: 95 is "Excellent"
    // whatever was found.
    const std::optional<QString> finding = ZiveStatus::worstFinding(found.healthScoreMsg);
    ASSERT_TRUE(finding);
    EXPECT_EQ(headline(found), *finding);
    EXPECT_EQ(grade(found).text, s("Excellent"));

    // The ring draws within its circle.
    EXPECT_EQ(ringScore(std::nullopt), 0);
    EXPECT_EQ(ringScore(sample(77)), 77);
    EXPECT_EQ(ringScore(sample(250)), 100);
    EXPECT_EQ(ringScore(sample(-5)), 0);
    // The score has to be limited before it is narrowed. Cut to 32 bits first, the largest qint64
    // becomes -1, which would then be held at 0 instead of 100.
    EXPECT_EQ(ringScore(sample(std::numeric_limits<qint64>::max())), 100);
}

TEST(DashboardCardsTest, UpdatePillSampleRowsAndLastClean)
{
    EXPECT_EQ(updatePill(std::nullopt, kNow), QString());
    // Whole seconds are cut, not rounded: 3900 ms is 3s. A sample stamped 10 seconds ahead of the
    // clock reads 0s rather than a negative age.
    EXPECT_EQ(updatePill(kNow.addMSecs(-3900), kNow), s("updated 3s ago"));
    EXPECT_EQ(updatePill(kNow, kNow), s("updated 0s ago"));
    EXPECT_EQ(updatePill(kNow.addSecs(10), kNow), s("updated 0s ago"));

    ZiveStatus status = sample(80);
    status.uptimeSeconds = 3 * 3600 + 12 * 60;
    status.platform = s("linux");
    EXPECT_EQ(uptimeValue(status), TimeFormat::uptime(status.uptimeSeconds));
    // The platform stands in only while there is no OS version; once that is set it wins, although
    // the platform is still filled in.
    EXPECT_EQ(systemValue(status), s("linux"));
    status.hardware.osVersion = s("14.5");
    EXPECT_EQ(systemValue(status), s("14.5"));

    ZiveHistory history;
    EXPECT_EQ(lastCleanDescription(history, kNow), s("Never"));
    // Neither session counts as a clean: one is another command, the other differs in letter case.
    history.sessions = {session(s("uninstall"), s("2026-05-01 11:00:00"), s("3GB")),
                        session(s("Clean"), s("2026-05-01 10:00:00"), s("9GB"))};
    EXPECT_EQ(lastCleanDescription(history, kNow), s("Never")); // letter case counts
    // The size text is read in steps of 1024 but printed in steps of 1000. 1.5GB is 1.5 ×
    // 1,073,741,824 = 1,610,612,736 bytes, hence 1.6 GB.
    history.sessions.append(session(s("clean"), s("2026-04-30 12:00:00"), s("1.5GB")));
    const QString when = TimeFormat::ago(TimeFormat::parse(s("2026-04-30 12:00:00")), kNow);
    EXPECT_EQ(lastCleanDescription(history, kNow), when + s(" · ") + s("1.6\u00a0GB"));
    // A start that does not read shows as written; a size that does not read counts 0.
    history.sessions.prepend(session(s("clean"), s("yesterday-ish"), s("lots")));
    EXPECT_EQ(lastCleanDescription(history, kNow), s("yesterday-ish · 0\u00a0B"));
    // An own record's exact size is used over its rounded text.
    ZiveHistory::Session own = session(s("clean"), s("2026-05-01 11:59:00"), s("1.2GB"));
    // The numbers are chosen so that the two sources differ. The exact bytes print as 1.2 GB,
    // whereas the text "1.2GB" would be read as 1,288,490,188 bytes and print as 1.3 GB.
    own.exactBytes = 1'234'567'890;
    history.sessions.prepend(own);
    EXPECT_TRUE(lastCleanDescription(history, kNow).endsWith(s(" · 1.2\u00a0GB")));
}

TEST(DashboardCardsTest, TilesWithAndWithoutASample)
{
    const QList<Tile> empty = tiles(std::nullopt);
    // Stops the test before the list is indexed, since reading past the end of a QList is not
    // allowed. The order CPU, Memory, Storage, Temperature is part of what is checked, and it
    // holds without a sample too.
    ASSERT_EQ(empty.size(), 4);
    EXPECT_EQ(empty[0], (Tile{s("CPU"), s("cpu"), s("0"), s("%"), s("0 cores · load 0.00"), 0, s("blue")}));
    EXPECT_EQ(empty[1], (Tile{s("Memory"), s("memorychip"), s("0"), s("B"), s("of 0\u00a0B · Unknown"), 0, s("purple")}));
    EXPECT_EQ(empty[2],
              (Tile{s("Storage"), s("internaldrive"), s("0"), s("B free"), s("0% used of 0\u00a0B"), 0, s("teal")}));
    EXPECT_EQ(empty[3], (Tile{s("Temperature"), s("thermometer.medium"), s("0"), s("°C"), s("Fanless"), 0,
                              s("orange")}));

    ZiveStatus status = sample(88);
    // The figure is rounded but the bar is not: 37.6 prints as 38 and fills 0.376.
    status.cpu.usage = 37.6;
    status.cpu.logicalCpu = 10;
    status.cpu.load1 = 2.345;
    status.memory.used = 9'100'000'000;
    status.memory.total = 17'200'000'000;
    status.memory.usedPercent = 52.9;
    status.memory.pressure = s("warn");
    // The external disk is listed first on purpose, so a tile that simply took the first disk
    // would show the wrong one.
    ZiveStatus::Disk external;
    external.mount = s("/Volumes/Backup");
    external.external = true;
    external.total = 1'000'000'000'000;
    ZiveStatus::Disk boot;
    boot.mount = s("/");
    boot.used = 380'000'000'000;
    boot.total = 500'000'000'000;
    // The storage detail cuts this to 76%, while the bar keeps 0.769. Free space is worked out
    // from the bytes instead: 500e9 - 380e9 = 120e9, printed as 120.0 GB.
    boot.usedPercent = 76.9;
    status.disks = {external, boot};
    status.thermal.cpuTemp = 130;
    status.thermal.fanCount = 2;
    status.thermal.fanSpeed = 2400;
    const QList<Tile> full = tiles(status);
    EXPECT_EQ(full[0], (Tile{s("CPU"), s("cpu"), s("38"), s("%"), s("10 cores · load 2.35"), 0.376, s("blue")}));
    EXPECT_EQ(full[1], (Tile{s("Memory"), s("memorychip"), s("9.1"), s("GB"), s("of 17.2\u00a0GB · Warning"), 0.529,
                             s("purple")}));
    EXPECT_EQ(full[2], (Tile{s("Storage"), s("internaldrive"), s("120.0"), s("GB free"), s("76% used of 500.0\u00a0GB"),
                             0.769, s("teal")}));
    // The temperature bar is the only one held at full.
    EXPECT_EQ(full[3], (Tile{s("Temperature"), s("thermometer.medium"), s("130"), s("°C"), s("2400\u00a0RPM"), 1,
                             s("orange")}));

    // A boot disk used beyond its size has nothing free.
    status.disks = {boot};
    // 500e9 - 600e9 is negative, so value and unit must both take their zero form, "0" and "B
    // free".
    status.disks[0].used = 600'000'000'000;
    EXPECT_EQ(tiles(status)[2].value, s("0"));
    EXPECT_EQ(tiles(status)[2].unit, s("B free"));
    // Readings that cannot be printed.
    status.disks[0].usedPercent = std::numeric_limits<double>::infinity();
    status.cpu.usage = std::nan("");
    const QList<Tile> odd = tiles(status);
    EXPECT_EQ(odd[2].detail, s("—% used of 500.0\u00a0GB"));
    EXPECT_EQ(odd[2].fraction, 0);
    EXPECT_EQ(odd[0].value, s("—"));
    EXPECT_EQ(odd[0].fraction, 0);
    EXPECT_EQ(odd[0].color, s("blue"));
}

TEST(DashboardCardsTest, CpuColourAndBatteryTile)
{
    // Each limit belongs to the band above it: 65 is orange and 85 is red. Readings past 100 stay
    // red.
    const std::pair<double, const char*> colours[] = {
        {0, "blue"}, {64.9, "blue"}, {65, "orange"}, {84.9, "orange"}, {85, "red"}, {99.9, "red"}, {140, "red"}};
    for (const auto& [usage, colour] : colours)
        EXPECT_EQ(cpuColor(usage), s(colour)) << usage;

    ZiveStatus status = sample(70);
    ZiveStatus::Battery battery;
    // Exactly 20 is still in the red band; 20.6 further down prints as 21 and is green.
    battery.percent = 20;
    battery.status = s("Charging");
    battery.cycleCount = 312;
    status.batteries = {battery};
    EXPECT_EQ(batteryTile(status),
              (Tile{s("Battery"), s("battery.100"), s("20"), s("%"), s("Charging · 312 cycles"), 0.2, s("red")}));
    status.batteries[0].percent = 20.6;
    EXPECT_EQ(batteryTile(status).value, s("21"));
    EXPECT_EQ(batteryTile(status).color, s("green"));
    // Without a battery: the temperature, fanless when no fan is reported.
    status.batteries.clear();
    // The fallback is built like the temperature tile of the main row, with 48.4 printed as 48 and
    // a bar of 0.484.
    status.thermal.cpuTemp = 48.4;
    EXPECT_EQ(batteryTile(status),
              (Tile{s("Temperature"), s("thermometer.medium"), s("48"), s("°C"), s("Fanless"), 0.484, s("orange")}));
}

TEST(DashboardCardsTest, ReclaimSegmentsAndScanNote)
{
    SystemJunkPlan plan;
    EXPECT_TRUE(segments(plan).isEmpty());
    EXPECT_EQ(scanNote(plan, kNow), s("not scanned yet"));
    // The note depends on this time alone: the plan still has no categories when it changes from
    // "not scanned yet" to an age.
    plan.generatedAt = kNow.addSecs(-300);
    EXPECT_EQ(scanNote(plan, kNow), s("scanned ") + TimeFormat::ago(plan.generatedAt, kNow));

    // Eight categories: six segments; unknown and uncounted sizes stay out,
    // selected or not.
    const JunkCategory kinds[] = {JunkCategory::userCaches, JunkCategory::appCaches,  JunkCategory::systemCaches,
                                  JunkCategory::userLogs,   JunkCategory::systemLogs, JunkCategory::trash,
                                  JunkCategory::developer,  JunkCategory::installers};
    // If all three items counted, a category would come to 1570. Just the 1000-byte item is both
    // measured and counted, and it is not selected, so a segment shows what was found, not what is
    // ticked.
    for (JunkCategory kind : kinds)
        plan.categories.append(category(kind, {item(1000, false), item(500, true, false), item(70, true, true, false)}));
    // A ninth category behind the six that are drawn. Its 5000 bytes must be missing from the
    // segments and present in the selected figure.
    plan.categories.append(category(JunkCategory::deviceBackups, {item(5000, true)}));
    const QList<Segment> six = segments(plan);
    ASSERT_EQ(six.size(), 6);
    // Segments keep the plan's order. Neighbours can share a colour, as both kinds of logs do, so
    // the label is what tells them apart.
    const Segment expected[] = {{s("User Caches"), 1000, s("blue")},  {s("App Caches"), 1000, s("blue")},
                                {s("System Caches"), 1000, s("indigo")}, {s("User Logs"), 1000, s("pink")},
                                {s("System Logs"), 1000, s("pink")},   {s("Trash"), 1000, s("purple")}};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(six[i], expected[i]) << i;
    // These kinds lie beyond the sixth place in the plan above, so their labels are asked for
    // directly.
    EXPECT_EQ(segmentLabel(JunkCategory::developer), s("Developer Junk"));
    EXPECT_EQ(segmentLabel(JunkCategory::installers), s("Installers"));
    EXPECT_EQ(segmentLabel(JunkCategory::deviceBackups), s("Device Backups"));
    // The figure counts selected items of every category, the ninth included.
    EXPECT_EQ(plan.selectedBytes(), 5000);

    // Categories whose items hold nothing countable still give segments.
    SystemJunkPlan zero;
    // One size is a known 0, the other 9 bytes of unknown standing. Both segments exist while the
    // total is 0, so code that turns values into shares cannot take a non-empty list to mean a
    // total it can divide by.
    zero.categories = {category(JunkCategory::userLogs, {item(0)}), category(JunkCategory::trash, {item(9, true, false)})};
    const QList<Segment> zeros = segments(zero);
    ASSERT_EQ(zeros.size(), 2);
    EXPECT_EQ(zeros[0].value, 0);
    EXPECT_EQ(zeros[1].value, 0);
    EXPECT_EQ(zero.totalBytes(), 0);
}

TEST(DashboardCardsTest, QuickItemsAndRecentRows)
{
    // The order counts: the screen model's test opens these items in turn and expects the features
    // in this sequence.
    const QList<QuickItem>& quick = quickItems();
    ASSERT_EQ(quick.size(), 5);
    EXPECT_EQ(quick[0], (QuickItem{Feature::clean, s("System Junk"), s("Caches, logs, downloads"), s("blue")}));
    EXPECT_EQ(quick[1], (QuickItem{Feature::uninstall, s("Uninstall App"), s("App plus every remnant"), s("pink")}));
    EXPECT_EQ(quick[2], (QuickItem{Feature::purge, s("Purge Artifacts"), s("node_modules, target…"), s("orange")}));
    EXPECT_EQ(quick[3], (QuickItem{Feature::installers, s("Empty Installers"), s(".dmg, .pkg, .xip"), s("teal")}));
    EXPECT_EQ(quick[4], (QuickItem{Feature::analyze, s("Disk Map"), s("Find what is eating space"), s("green")}));


    ZiveHistory history;
    EXPECT_TRUE(recentRows(history, kNow).isEmpty());
    // Seven sessions, two more than the five rows shown; the item count i makes them differ.
    for (int i = 0; i < 7; ++i)
        history.sessions.append(session(s("clean"), s("2026-05-01 11:00:00"), s("2MB"), i));
    // An unreadable start gives a dash here, unlike the last-clean line, which shows the text as
    // written. The session still keeps its first place, so rows follow the list and are not sorted
    // by time. Both halves of the hyphenated command are capitalised.
    history.sessions[0] = session(s("empty-trash"), s("not a date"), s("huge"), 12);
    history.sessions[1] = session(s("uninstall"), s("2026-05-01 11:58:00"), s("1.5GB"), 4);
    const QList<RecentRow> rows = recentRows(history, kNow);
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[0].title, s("Empty-Trash"));
    EXPECT_EQ(rows[0].countLine, s("12 items · 0\u00a0B"));
    EXPECT_EQ(rows[0].time, s("—"));
    EXPECT_EQ(rows[0].symbol, s("clock.arrow.circlepath"));
    EXPECT_EQ(rows[0].tint, s("indigo"));
    EXPECT_EQ(rows[1].title, s("Uninstall"));
    EXPECT_EQ(rows[1].countLine, s("4 items · 1.6\u00a0GB"));
    EXPECT_EQ(rows[1].time, TimeFormat::ago(TimeFormat::parse(s("2026-05-01 11:58:00")), kNow));
    EXPECT_EQ(rows[1].symbol, s("trash"));
    EXPECT_EQ(rows[1].tint, s("pink"));
    EXPECT_EQ(rows[2].symbol, s("sparkles"));
    EXPECT_EQ(rows[2].tint, s("blue"));
}

TEST(DashboardCardsTest, PanelGradeStatusLineAndMeters)
{
    // The limits 90, 75 and 55 are those of the Dashboard's grade, but 1 is the lowest score that
    // gets a grade at all.
    const std::pair<qint64, const char*> grades[] = {
        {100, "Excellent"}, {90, "Excellent"}, {89, "Good"}, {75, "Good"}, {74, "Fair"}, {55, "Fair"},
        {54, "Needs attention"}, {1, "Needs attention"}, {0, "Checking…"}, {-3, "Checking…"}};
    for (const auto& [score, words] : grades)
        EXPECT_EQ(panelGrade(sample(score)), s(words)) << score;
    // The one difference from the Dashboard: a score of 0 with a sample.
    EXPECT_EQ(grade(sample(0)).text, s("Needs attention"));

    // The panel functions take a status, not an optional, so the state before the first sample is
    // a default-built one and must give complete, zeroed output.
    const ZiveStatus empty;
    EXPECT_EQ(panelStatusLine(empty), s("0m uptime · 0\u00a0B free"));
    const QList<Meter> zero = panelMeters(empty);
    ASSERT_EQ(zero.size(), 3);
    EXPECT_EQ(zero[0], (Meter{s("CPU"), s("0%"), 0, s("blue")}));
    EXPECT_EQ(zero[1], (Meter{s("Memory"), s("0%"), 0, s("purple")}));
    EXPECT_EQ(zero[2], (Meter{s("Disk"), s("0%"), 0, s("teal")}));

    ZiveStatus status = sample(91);
    status.uptimeSeconds = 2 * 3600 + 5 * 60;
    ZiveStatus::Disk disk;
    // No disk is mounted at "/" here, yet this one supplies the free space: 494e9 - 400e9 = 94e9.
    disk.mount = s("/System/Volumes/Data");
    disk.used = 400'000'000'000;
    disk.total = 494'000'000'000;
    disk.usedPercent = 80.97;
    status.disks = {disk};
    status.memory.usedPercent = 61.2;
    // The figure rounds as Live Status's gauges do, so the two agree.
    const std::pair<double, Meter> cpus[] = {{99.9, {s("CPU"), s("100%"), 0.999, s("red")}},
                                             {64.9, {s("CPU"), s("65%"), 0.649, s("blue")}},
                                             {64.4, {s("CPU"), s("64%"), 0.644, s("blue")}},
                                             {65, {s("CPU"), s("65%"), 0.65, s("orange")}}};
    for (const auto& [usage, expected] : cpus) {
        status.cpu.usage = usage;
        const Meter cpu = panelMeters(status)[0];
        EXPECT_EQ(cpu.figure, expected.figure);
        // The bar is a quotient of doubles, so it is compared with a small tolerance; that is why
        // the fields are checked one by one and not as a whole Meter.
        EXPECT_DOUBLE_EQ(cpu.bar, expected.bar);
        EXPECT_EQ(cpu.color, expected.color);
    }
    EXPECT_EQ(panelMeters(status)[1].figure, s("61%"));
    // 80.97 is rounded to 81% here, whereas the storage tile cuts its percentage.
    EXPECT_EQ(panelMeters(status)[2].figure, s("81%"));
    EXPECT_EQ(panelStatusLine(status), TimeFormat::uptime(status.uptimeSeconds) + s(" uptime · 94.0\u00a0GB free"));
    // A reading that cannot be rounded to a whole number prints a dash.
    EXPECT_EQ(meter(s("CPU"), std::nan(""), s("blue")).figure, s("—"));
    EXPECT_EQ(meter(s("CPU"), std::nan(""), s("blue")).bar, 0);
    // 1e30 is finite, so a test for NaN or infinity would not catch it. It is far beyond the range
    // of qint64, and converting such a double to an integer is undefined in C++.
    EXPECT_EQ(meter(s("CPU"), 1e30, s("blue")).figure, s("—"));
}

} // namespace
