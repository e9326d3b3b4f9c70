/*
 * Checks the numbers and sentences shown after a clean, and the short form in which the engine's
 * executable is displayed. The report tests build rows by hand from a mode and a status and read
 * back the counters and the summary derived from them. The copy tests pass plain values and
 * compare the whole resulting text, so a change of wording, unit or spacing shows up here.
 */
#include "junk/CleanCopy.h"
#include "junk/SystemJunkCleanReport.h"
#include "junk/SystemJunkCopy.h"

#include "JunkTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace JunkTestSupport;

using Row = SystemJunkCleanReport::Row;

// The path is the same for each row because neither the counters nor the summary depend on it.
Row row(const char* mode, const char* status, double bytes = 0)
{
    return {s("/p"), bytes, s(mode), s(status)};
}

TEST(SystemJunkCleanReport, CountersFollowModeAndStatusExactly)
{
    SystemJunkCleanReport report;
    // Only rows with status OK add to the bytes, 100 + 50 = 150, and the three FAILED rows count
    // as failures whatever their mode. The last row is in lower case and must count nowhere: texts
    // are compared exactly, and its 10000 bytes would stand out in the sum.
    report.rows = {row("TRASHED", "OK", 100),   row("TRASHED", "FAILED", 1000), row("REMOVED", "OK", 50),
                   row("REMOVED", "FAILED", 7), row("PROTECTED", "FAILED", 3),  row("VANISHED", "VANISHED", 9),
                   row("LEFT", "RUNNING", 11),  row("trashed", "ok", 10000)};
    EXPECT_EQ(report.bytesReclaimed(), 150);
    EXPECT_EQ(report.trashed(), 1);
    EXPECT_EQ(report.removed(), 1);
    EXPECT_EQ(report.failed(), 3);
    EXPECT_EQ(report.vanished(), 1);
    EXPECT_EQ(report.leftRunning(), 1);

    SystemJunkCleanReport onlyProtected;
    onlyProtected.rows = {row("PROTECTED", "FAILED", 5)};
    EXPECT_EQ(onlyProtected.failed(), 1);
    // A protected row is a failure and nothing else, so the other counters together have to stay
    // at zero.
    EXPECT_EQ(onlyProtected.trashed() + onlyProtected.removed() + onlyProtected.vanished()
                  + onlyProtected.leftRunning(),
              0);
    EXPECT_EQ(onlyProtected.bytesReclaimed(), 0);
}

TEST(SystemJunkCleanReport, SummaryNamesEachOutcomeInOrder)
{
    struct Case {
        QList<Row> rows;
        bool cancelled;
        const char* expected;
    };
    // The sentences keep one order, from trashed, removed, gone and left running to failed and
    // cancelled, however the rows are mixed. Outcomes without rows are left out, each noun and
    // verb follows its number, and "Cleanup finished." appears only when there is nothing else to
    // say.
    const QList<Case> cases{
        {{}, false, "Cleanup finished."},
        {{}, true, "Cleanup was cancelled."},
        {{row("TRASHED", "OK"), row("VANISHED", "VANISHED"), row("VANISHED", "VANISHED"), row("TRASHED", "FAILED")},
         false,
         "Moved 1 item to the Trash. 2 items were already gone. 1 item couldn\u2019t be removed."},
        {{row("FAILED", "FAILED"), row("LEFT", "RUNNING"), row("VANISHED", "VANISHED"), row("REMOVED", "OK"),
          row("REMOVED", "OK"), row("TRASHED", "OK"), row("TRASHED", "OK"), row("LEFT", "RUNNING"),
          row("FAILED", "FAILED")},
         true,
         "Moved 2 items to the Trash. Removed 2 items. 1 item was already gone. 2 items were left alone because "
         "the app is running. 2 items couldn\u2019t be removed. Cleanup was cancelled."},
        {{row("REMOVED", "OK"), row("LEFT", "RUNNING")}, false,
         "Removed 1 item. 1 item was left alone because the app is running."},
    };
    for (const Case& c : cases) {
        SystemJunkCleanReport report{c.rows, {}, c.cancelled};
        EXPECT_EQ(report.summary(), s(c.expected));
    }
}

TEST(CleanCopy, LeftoverLineCountsApps)
{
    // Units are decimal, so 1500000 bytes read 1.5 MB and 2000 read 2.0 KB, while 999 stays in
    // bytes without a fraction. A negative number of apps is shown as 0.
    EXPECT_EQ(CleanCopy::leftoverLine(1500000, 1), s("1.5\u00a0MB left behind by 1 app"));
    EXPECT_EQ(CleanCopy::leftoverLine(0, 0), s("0\u00a0B left behind by 0 apps"));
    EXPECT_EQ(CleanCopy::leftoverLine(999, 2), s("999\u00a0B left behind by 2 apps"));
    EXPECT_EQ(CleanCopy::leftoverLine(2000, -3), s("2.0\u00a0KB left behind by 0 apps"));
}

TEST(SystemJunkCopy, DisplayedExecutableHidesTheEngineAndShortensHomes)
{
    struct Case {
        std::optional<QString> path;
        const char* expected;
    };
    // Names are compared whole, so mo reads "Installed" while mower keeps its path. /Users/Shared
    // is nobody's home and stays written out, but Shareddrive is shortened like any other home. In
    // the last case the em space ends the home's name just as a slash would.
    for (const Case& c : {
             Case{std::nullopt, "not found"},
             Case{s(""), "not found"},
             Case{s("/opt/homebrew/bin/mo"), "Installed"},
             Case{s("/Users/ann/.local/bin/ZIVE"), "Installed"},
             Case{s("/usr/local/kq57/tool"), "Installed"},
             Case{s("/Users/ann/bin/cleaner"), "~/bin/cleaner"},
             Case{s("/System/Volumes/Data/Users/bob/tools/cleaner"), "~/tools/cleaner"},
             Case{s("/Users/Shared/tools/cleaner"), "/Users/Shared/tools/cleaner"},
             Case{s("/Users/Shared"), "/Users/Shared"},
             Case{s("/Users/Shareddrive/cleaner"), "~/cleaner"},
             Case{s("/usr/local/bin/mower"), "/usr/local/bin/mower"},
             Case{s("/Users/ann\u2003copy/x"), "~\u2003copy/x"},
         }) {
        EXPECT_EQ(SystemJunkCopy::displayedExecutable(c.path, s("/Users/ann"), s("/Users")), s(c.expected))
            << c.expected;
    }
    // A Linux home shows as "~" too: the user's own wherever it lies, and
    // any under the host's homes folder.
    for (const auto& [path, expected] : {
             // A home has to match as a whole folder from the root: /srv/people/annex only begins
             // like /srv/people/ann, and /opt/home is not the homes folder, so both stay as they
             // are.
             std::pair{"/home/ann/bin/cleaner", "~/bin/cleaner"},
             std::pair{"/home/bob/tools/cleaner", "~/tools/cleaner"},
             std::pair{"/srv/people/ann/bin/cleaner", "~/bin/cleaner"},
             std::pair{"/srv/people/annex/bin/cleaner", "/srv/people/annex/bin/cleaner"},
             std::pair{"/usr/local/bin/mower", "/usr/local/bin/mower"},
             std::pair{"/opt/home/x/mower", "/opt/home/x/mower"},
         }) {
        EXPECT_EQ(SystemJunkCopy::displayedExecutable(s(path), s("/srv/people/ann"), s("/home")), s(expected))
            << path;
    }
}

} // namespace
