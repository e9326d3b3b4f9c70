/*
 * Checks the wording of the cleanup history: first the four summary tiles, then the texts of a
 * session, then those of a deletion. Tables of records go through plain functions that return
 * strings, with the current time or a log callback passed in where one is needed, so no window or
 * store takes part. Expected strings are exact, down to the no-break space between a number and
 * its unit, the middle dot and the em dash. Fields left out of a designated initializer keep their
 * defaults, and several expectations, such as "0 operations", rest on that.
 */
#include "support/TestEnvironment.h"
#include "overview/HistoryViewCopy.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace HistoryViewCopy {
// GoogleTest finds this printer by argument-dependent lookup, so it has to sit in the namespace of
// Tile; moved to the anonymous namespace it would be ignored and a failed comparison would dump
// raw bytes. An empty unit shows as two separators in a row.
void PrintTo(const HistoryViewCopy::Tile& tile, std::ostream* out)
{
    *out << QStringList{tile.title, tile.value, tile.unit, tile.tint, tile.caption}.join(" | ").toStdString();
}
} // namespace HistoryViewCopy

namespace {

using namespace HistoryViewCopy;
using Session = ZiveHistory::Session;
using Deletion = ZiveHistory::Deletion;

using TestEnvironment::s;

// A fixed noon in mid-December keeps "This month" and the relative times the same on whatever day
// the tests run.
const QDateTime kHistoryNow = QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::LocalTime);

TEST(HistoryViewCopyTest, TilesOfAnEmptyAndAFilledHistory)
{
    // An empty history still gives all four tiles in this order, with zeros in them; the two tiles
    // that count things have an empty unit.
    EXPECT_EQ(tiles(ZiveHistory(), kHistoryNow),
              (QList<HistoryViewCopy::Tile>{{"Total freed", "0", "B", "green", "across 0 sessions"},
                           {"This month", "0", "B", "blue", "0 sessions"},
                           {"Items removed", "0", "", "teal", "0 failed"},
                           {"Apps uninstalled", "0", "", "pink", "uninstall sessions"}}));

    ZiveHistory history;
    // "Total freed" is 1024 + 1024 + 1,000,000 + 0 = 1,002,048 bytes, shown as 1.0 MB. The exact
    // byte count beats the rounded "1.2MB", which would have led to 1.3, and "?" adds nothing.
    // "This month" takes the sessions of 15 and 1 December, 1024 bytes in all; the November one
    // and the one without a readable date stay out but still count in the other totals. Items are
    // 10 + 1 + 4 + 0 = 15, failures 2 + 1 = 3.
    history.sessions = {
        {.command = "clean", .startedAt = "2026-12-15 10:00:00", .items = 10, .size = "1KB",
         .actions = {.failed = 2}},
        {.command = "uninstall", .startedAt = "2026-11-30 10:00:00", .items = 1, .size = "1KB"},
        {.command = "empty-trash", .startedAt = "not a date", .items = 4, .size = "1.2MB",
         .actions = {.failed = 1}, .exactBytes = 1'000'000},
        {.command = "uninstall", .startedAt = "2026-12-01 00:30:00", .items = 0, .size = "?"},
    };
    // "Apps uninstalled" counts uninstall sessions, not their items: the two sessions hold 1 and 0
    // items, yet the tile says 2.
    EXPECT_EQ(tiles(history, kHistoryNow),
              (QList<HistoryViewCopy::Tile>{{"Total freed", "1.0", "MB", "green", "across 4 sessions"},
                           {"This month", "1.0", "KB", "blue", "2 sessions"},
                           {"Items removed", "15", "", "teal", "3 failed"},
                           {"Apps uninstalled", "2", "", "pink", "uninstall sessions"}}));

    // Sums that would overflow stop at the largest value.
    ZiveHistory huge;
    // The largest value comes first for the items and last for the failures, so the sum has to
    // saturate whichever side is already full. A plain signed addition here would be undefined
    // behaviour.
    huge.sessions = {{.items = std::numeric_limits<qint64>::max(), .actions = {.failed = 5}},
                     {.items = 7, .actions = {.failed = std::numeric_limits<qint64>::max()}}};
    EXPECT_EQ(itemsRemoved(huge), std::numeric_limits<qint64>::max());
    EXPECT_EQ(failedCount(huge), std::numeric_limits<qint64>::max());
}

TEST(HistoryViewCopyTest, SessionTitlesDetailsAndStatus)
{
    struct Case {
        Session session;
        QString title;
        QString detail;
        QString status;
        QString size;
    };
    // Size texts are read in steps of 1024 and printed in steps of 1000: 2.4 x 1024^3 is about
    // 2.58 billion bytes, hence "2.6 GB". A failed task makes a session "Partial" and adds the
    // failed part, whose number comes from the actions, so one failed task with no failed action
    // reads "0 failed". Engine names are hidden as whole words, so "mo clean" becomes "Session"
    // while "momentum" stays. A "Reset permissions for" command is kept as written, even when it
    // ends in "mo".
    const QList<Case> cases = {
        {{.command = "clean", .size = "2.4GB", .operationCount = 6}, "System Junk", "6 operations", "Completed",
         "2.6\u00a0GB"},
        {{.command = "clean", .size = "1KB", .operationCount = 1, .failedTasks = 1}, "System Junk",
         "1 operations \u00B7 0 failed", "Partial", "1.0\u00a0KB"},
        {{.command = "uninstall", .size = "0B", .operationCount = 2, .actions = {.failed = 1}}, "Uninstall",
         "2 operations \u00B7 1 failed", "Partial", "\u2014"},
        {{.command = "purge", .size = "what"}, "Dev Artifacts", "0 operations", "Completed", "\u2014"},
        {{.command = "installer"}, "Installers", "0 operations", "Completed", "\u2014"},
        {{.command = "optimize"}, "Optimize", "0 operations", "Completed", "\u2014"},
        {{.command = "startup"}, "Startup", "0 operations", "Completed", "\u2014"},
        {{.command = "files"}, "Files", "0 operations", "Completed", "\u2014"},
        {{.command = "dEEP cLEAN-up"}, "Deep Clean-Up", "0 operations", "Completed", "\u2014"},
        {{.command = "mo clean"}, "Session", "0 operations", "Completed", "\u2014"},
        {{.command = "zive"}, "Session", "0 operations", "Completed", "\u2014"},
        {{.command = "momentum"}, "Momentum", "0 operations", "Completed", "\u2014"},
        {{.command = "two\nlines"}, "Two Lines", "0 operations", "Completed", "\u2014"},
        {{.command = "Reset permissions for mo"}, "Reset permissions for mo", "0 operations", "Completed",
         "\u2014"},
        {{.command = "duplicates", .size = "10B", .actions = {.trashed = 1}, .groups = 1},
         "Moved 1 duplicate copy to Trash", "10\u00a0B \u00B7 from 1 group", "Completed", "10\u00a0B"},
        {{.command = "duplicates", .size = "nope", .actions = {.trashed = 2}, .groups = 0},
         "Moved 2 duplicate copies to Trash", "0\u00a0B \u00B7 from 0 groups", "Completed", "\u2014"},
        {{.command = "duplicates", .size = "1.2MB", .actions = {.trashed = 0}, .groups = 3,
          .exactBytes = 1'234'567},
         "Moved 0 duplicate copies to Trash", "1.2\u00a0MB \u00B7 from 3 groups", "Completed", "1.2\u00a0MB"},
        {{.command = "empty-trash", .actions = {.removed = 3, .failed = 2}, .listedBytes = 5000},
         "Emptied the Trash", "3 deleted \u00B7 2 left \u00B7 5.0\u00a0KB listed", "Partial", "\u2014"},
        {{.command = "empty-trash", .actions = {.removed = 0}}, "Couldn't empty the Trash",
         "0 deleted \u00B7 0 left \u00B7 0\u00a0B listed", "Completed", "\u2014"},
    };
    // Zero or unreadable sizes give a dash in the size column, whereas the detail line of a
    // duplicates session still spells out "0 B".
    for (const Case& c : cases) {
        EXPECT_EQ(sessionTitle(c.session), c.title) << c.session.command.toStdString();
        EXPECT_EQ(sessionDetail(c.session), c.detail) << c.session.command.toStdString();
        EXPECT_EQ(statusText(c.session), c.status) << c.session.command.toStdString();
        // The tone is derived from the expected status word, which ties the two functions
        // together: "Partial" has to warn and "Completed" has to be ok.
        EXPECT_EQ(statusTone(c.session), c.status == "Partial" ? PillTone::warn : PillTone::ok);
        EXPECT_EQ(sizeText(c.session), c.size) << c.session.command.toStdString();
    }

    // 11:55 against the fixed noon is five minutes. A start time that can't be parsed is handed
    // back as it came instead of being dropped.
    EXPECT_EQ(timeText({.startedAt = "2026-12-16 11:55:00"}, kHistoryNow), s("5\u00a0min. ago"));
    EXPECT_EQ(timeText({.startedAt = "last Tuesday"}, kHistoryNow), s("last Tuesday"));
}

TEST(HistoryViewCopyTest, DeletionPillsPathsNoticesAndLabels)
{
    // The callback collects what the pill function reports, so the checks below can tell which raw
    // texts reach the log.
    QStringList logged;
    const auto log = [&](const QString& line) { logged << line; };
    struct Case {
        Deletion deletion;
        QString pill;
        QString path;
        QString size;
        std::optional<QString> notice;
    };
    const QString permanent = s("Permanent. The Trash cannot restore this.");
    // The permanent notice needs mode "removed" and status "ok" together, in upper or lower case;
    // a failed removal or an empty status gets none. An empty status makes the pill fall back to
    // the mode. A path with "mo" as a whole component is replaced by "Removed item", but
    // "/Users/a/momentum" is left alone, and a line break in a path turns into a space. Sizes are
    // in units of 1024 bytes, so 1 reads "1.0 KB".
    const QList<Case> cases = {
        {{.mode = "removed", .status = "ok", .sizeKb = 1, .path = "/a"}, "ok", "/a", "1.0\u00a0KB", permanent},
        {{.mode = "REMOVED", .status = "OK", .sizeKb = 0, .path = "/b"}, "OK", "/b", "0\u00a0B", permanent},
        {{.mode = "REMOVED", .status = "FAILED", .path = "/c"}, "FAILED", "/c", "0\u00a0B", std::nullopt},
        {{.mode = "trash", .status = "", .path = "/d"}, "trash", "/d", "0\u00a0B", std::nullopt},
        {{.mode = "REMOVED", .status = "", .path = "/e"}, "REMOVED", "/e", "0\u00a0B", std::nullopt},
        {{.mode = "permanent", .status = "zive-removed", .path = "/f"}, "Item", "/f", "0\u00a0B", std::nullopt},
        {{.mode = "x", .status = "ok", .path = "/Users/a/.config/mo/cache"}, "ok", "Removed item", "0\u00a0B",
         std::nullopt},
        {{.mode = "x", .status = "ok", .path = "/tmp/line\nbreak"}, "ok", "/tmp/line break", "0\u00a0B", std::nullopt},
        {{.mode = "x", .status = "ok", .path = "/Users/a/momentum"}, "ok", "/Users/a/momentum", "0\u00a0B",
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(deletionPill(c.deletion, log), c.pill) << c.deletion.path.toStdString();
        EXPECT_EQ(deletionPath(c.deletion), c.path);
        EXPECT_EQ(deletionSize(c.deletion), c.size);
        EXPECT_EQ(permanentNotice(c.deletion.mode, c.deletion.status), c.notice) << c.deletion.path.toStdString();
    }
    // Only the branded pill was logged; paths never are.
    EXPECT_EQ(logged, QStringList{"zive-removed"});

    // Emptied so that the final check sees what the label calls alone have logged.
    logged.clear();
    EXPECT_EQ(deletionAccessibilityLabel({.mode = "removed", .status = "ok", .sizeKb = 2, .path = "/a"}, permanent,
                                         log),
              s("/a, ok, 2.0\u00a0KB, Permanent. The Trash cannot restore this."));
    // The second line is spoken as passed in: status "MO" would earn no permanent notice by
    // itself, yet the label ends with it. The hidden status is logged once for the whole label.
    EXPECT_EQ(deletionAccessibilityLabel({.mode = "REMOVED", .status = "MO", .path = "/x/mo/y"}, permanent, log),
              s("Removed item, Item, 0\u00a0B, Permanent. The Trash cannot restore this."));
    EXPECT_EQ(logged, QStringList{"MO"});

    // The position is appended after "#", which keeps keys apart when two records have the same
    // base text.
    EXPECT_EQ(rowKey(s("clean-x-1-1KB"), 3), s("clean-x-1-1KB#3"));
}

// A Duplicates move's status names the copy that stayed: the pill says
// "kept" and the path goes to a line of its own and the tooltip, so a long
// path never widens the pill over the row's path. Any other status longer
// than a pill holds is shortened there and given whole in the tooltip.
TEST(HistoryViewCopyTest, AKeptCopysPathLeavesThePillForItsOwnLine)
{
    const QString longPath = s("/Users/ann/Documents/Projects/Quarterly Planning/Finance Review 2024/report.pdf");
    struct Case {
        Deletion deletion;
        QString pill;
        std::optional<QString> kept;
        QString toolTip;
    };
    // The pill holds 16 characters. "SKIPPED BY USER!" is exactly 16 and stays whole, with no
    // extra tooltip line; "SKIPPED BY THE USER" is 19, so 15 characters and an ellipsis remain and
    // the tooltip gets the full text. The engine-name test has to win over the shortening, or part
    // of a hidden status would appear in the pill and all of it in the tooltip.
    const QList<Case> cases = {
        {{.mode = "trash", .status = "kept: " + longPath, .path = "/Users/ann/Downloads/report (1).pdf"},
         "kept",
         "Kept copy: " + longPath,
         "/Users/ann/Downloads/report (1).pdf\nKept copy: " + longPath},
        {{.mode = "trash", .status = "kept: /a/b.txt", .path = "/a/c.txt"}, "kept", s("Kept copy: /a/b.txt"),
         s("/a/c.txt\nKept copy: /a/b.txt")},
        // Record texts are shown on one line.
        {{.mode = "trash", .status = "kept: /a/line\nbreak", .path = "/a/c"}, "kept", s("Kept copy: /a/line break"),
         s("/a/c\nKept copy: /a/line break")},
        // A kept path naming the engine is not shown; the pill still says what happened.
        {{.mode = "trash", .status = "kept: /Users/a/mo/b.txt", .path = "/a/c"}, "kept", std::nullopt, s("/a/c")},
        // Only the exact prefix, followed by a path, is a kept copy.
        {{.mode = "trash", .status = "kept:", .path = "/a"}, "kept:", std::nullopt, s("/a")},
        {{.mode = "trash", .status = "kept: ", .path = "/a"}, "kept: ", std::nullopt, s("/a")},
        {{.mode = "trash", .status = "Kept: /a/b", .path = "/a"}, "Kept: /a/b", std::nullopt, s("/a")},
        {{.mode = "TRASH", .status = "TRASHED", .path = "/a"}, "TRASHED", std::nullopt, s("/a")},
        // A status longer than a pill holds.
        {{.mode = "x", .status = "SKIPPED BY THE USER", .path = "/a"}, s("SKIPPED BY THE \u2026"), std::nullopt,
         s("/a\nSKIPPED BY THE USER")},
        {{.mode = "x", .status = "SKIPPED BY USER!", .path = "/a"}, "SKIPPED BY USER!", std::nullopt, s("/a")},
        // A branded status reads "Item" and is never put in the tooltip.
        {{.mode = "x", .status = "removed by zive on request", .path = "/a"}, "Item", std::nullopt, s("/a")},
        {{.mode = "x", .status = "ok", .path = "/Users/a/.config/mo/cache"}, "ok", std::nullopt, s("Removed item")},
    };
    // Pill, kept line and tooltip are checked on the same record because they must agree: what the
    // pill leaves out belongs in one of the others, unless it names the engine.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deletion.status.toStdString());
        EXPECT_EQ(deletionPill(c.deletion, [](const QString&) {}), c.pill);
        EXPECT_EQ(keptLine(c.deletion), c.kept);
        EXPECT_EQ(deletionToolTip(c.deletion), c.toolTip);
    }
    // The raw path comes back even when it names the engine; hiding it is left to the kept line,
    // so text meant for display should come from there.
    EXPECT_EQ(keptPath({.status = "kept: " + longPath}), longPath);
    EXPECT_EQ(keptPath({.status = "kept: /Users/a/mo/b.txt"}), s("/Users/a/mo/b.txt"));
    EXPECT_EQ(keptPath({.status = "TRASHED"}), std::nullopt);

    // Spoken as one label with the kept copy's line.
    const Deletion moved{.mode = "trash", .status = "kept: /a/b.txt", .sizeKb = 2, .path = "/a/c.txt"};
    // The dereference is valid because this path is neither empty nor branded; for other records
    // the kept line can be absent and has to be tested first.
    EXPECT_EQ(deletionAccessibilityLabel(moved, *keptLine(moved), [](const QString&) {}),
              s("/a/c.txt, kept, 2.0\u00a0KB, Kept copy: /a/b.txt"));
}

} // namespace
