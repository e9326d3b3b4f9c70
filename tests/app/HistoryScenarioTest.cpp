// History in the running program on the demo home: every card readable at
// the smallest window and the default one (the sessions' columns inside
// their card, each session's title on one line, a Duplicates move's deletions with the kept copy on a line of
// its own, never under the path), the whole paths in a row's tooltip, and
// every control reached by Tab with its ring.
#include "support/AppScenario.h"

#include <QPointF>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSize>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Starts the program on its demo home and shows History with its sessions.
::testing::AssertionResult historyShown(AppScenario& scenario)
{
    if (scenario.start() && scenario.click(QStringLiteral("sidebarRow.history"))
        && scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("sessionTime")); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << scenario.report();
}

TEST(HistoryScenario, EveryCardReadsAtTheSmallestAndTheDefaultWindow)
{
    AppScenario scenario;
    ASSERT_TRUE(historyShown(scenario));
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();

    QStringList faults = scenario.checkLayouts(QStringLiteral("history"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();

    // The demo's Duplicates move: two copies moved, one kept far down a long path.
    const QString kept = QStringLiteral("Kept copy: ") + scenario.home()
        + QStringLiteral("/Documents/Projects/Quarterly Planning/Finance Review 2024/Final Drafts/report.pdf");
    const auto keptRows = [&] {
        QList<QQuickItem*> rows;
        for (QQuickItem* line : AppScenario::shownItemsIn(window->contentItem(), QStringLiteral("deletionKept"))) {
            QQuickItem* row = line;
            while (row && !row->objectName().startsWith(QStringLiteral("deletion:")))
                row = row->parentItem();
            rows.append(row);
        }
        return rows;
    };
    // Rows scrolled out of view are not shown: bring the last deletion in.
    const auto showKeptRows = [&] {
        QList<QQuickItem*> lines;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            if (item->objectName() == u"deletionKept" && item->isVisible())
                lines.append(item);
            for (QQuickItem* child : item->childItems())
                walk(child);
        };
        walk(window->contentItem());
        return !lines.isEmpty() && scenario.scrollIntoView(lines.last()) && keptRows().size() == 2;
    };
    for (const QSize size : {window->minimumSize(), standard}) {
        const QString where = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        SCOPED_TRACE(where.toStdString());
        ASSERT_TRUE(scenario.resizeWindow(size));
        ASSERT_TRUE(showKeptRows());
        for (QQuickItem* row : keptRows()) {
            QQuickItem* pill = AppScenario::itemIn(row, QStringLiteral("deletionPill"));
            QQuickItem* path = AppScenario::itemIn(row, QStringLiteral("deletionPath"));
            QQuickItem* line = AppScenario::itemIn(row, QStringLiteral("deletionKept"));
            ASSERT_TRUE(pill && path && line);
            EXPECT_EQ(pill->property("text").toString(), QStringLiteral("kept"));
            EXPECT_EQ(line->property("text").toString(), kept);
            // The pill ends before the path starts, and the kept copy's line
            // lies below both.
            const QRectF pillBox = pill->mapRectToScene(QRectF(0, 0, pill->width(), pill->height()));
            const QRectF pathBox = path->mapRectToScene(path->boundingRect());
            const QRectF lineBox = line->mapRectToScene(line->boundingRect());
            EXPECT_LE(pillBox.right(), pathBox.left());
            EXPECT_GE(lineBox.top(), std::max(pillBox.bottom(), pathBox.bottom()) - 1);
        }
        faults = scenario.layoutFaults();
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        scenario.savePngs(QStringLiteral("history-deletions-") + QString::fromLatin1(size == standard ? "default" : "smallest"));
    }

    // The row's tooltip gives both paths whole.
    QQuickItem* row = keptRows().first();
    ASSERT_TRUE(scenario.hover(row));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("toolTipText")); }))
        << "no tooltip over a deletion";
    const QString tip = scenario.text(QStringLiteral("toolTipText"));
    EXPECT_TRUE(tip.endsWith(u'\n' + kept)) << tip.toStdString();
    EXPECT_TRUE(tip.startsWith(scenario.home() + QStringLiteral("/"))) << tip.toStdString();
    scenario.savePngs(QStringLiteral("history-deletion-tooltip"));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// What is wrong with the sessions' titles as drawn: each takes one line,
// elided when it is wider than its column, and ends before the status pill;
// empty when all is well.
QStringList sessionTitleFaults(AppScenario& scenario)
{
    QStringList faults;
    const QList<QQuickItem*> titles
        = AppScenario::shownItemsIn(scenario.window()->contentItem(), QStringLiteral("sessionTitle"));
    if (titles.isEmpty())
        faults << QStringLiteral("no session title is shown");
    for (QQuickItem* title : titles) {
        const QString text = title->property("text").toString();
        const int lines = title->property("lineCount").toInt();
        if (lines != 1)
            faults << QStringLiteral("\"%1\" takes %2 lines").arg(text).arg(lines);
        const bool wider = title->implicitWidth() > title->width() + 0.5;
        if (wider != title->property("truncated").toBool())
            faults << QStringLiteral("\"%1\" is %2 elided in %3 points").arg(text, wider ? u"not" : u"").arg(title->width());
        QQuickItem* row = title;
        while (row && !row->objectName().startsWith(QStringLiteral("session:")))
            row = row->parentItem();
        QQuickItem* pill = row ? AppScenario::itemIn(row, QStringLiteral("sessionStatus")) : nullptr;
        if (pill && title->mapToScene(QPointF(title->width(), 0)).x() > pill->mapToScene(QPointF(0, 0)).x())
            faults << QStringLiteral("\"%1\" runs under its status").arg(text);
    }
    return faults;
}

// At the smallest window and the default one every session's title takes
// one line, elided where its column is too narrow for it ("Reset
// permissions for Example" is, at the default width).
TEST(HistoryScenario, SessionTitlesTakeOneLineAtTheSmallestAndTheDefaultWindow)
{
    AppScenario scenario;
    ASSERT_TRUE(historyShown(scenario));
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    for (const QSize size : {window->minimumSize(), standard}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height()).toStdString());
        ASSERT_TRUE(scenario.resizeWindow(size));
        EXPECT_TRUE(scenario.waitUntil([&] { return sessionTitleFaults(scenario).isEmpty(); }))
            << sessionTitleFaults(scenario).join(u'\n').toStdString();
        scenario.savePngs(QStringLiteral("history-sessions-")
                          + QString::fromLatin1(size == standard ? "default" : "smallest"));
    }
    // The demo's longest title was among those checked.
    const QList<QQuickItem*> titles
        = AppScenario::shownItemsIn(window->contentItem(), QStringLiteral("sessionTitle"));
    EXPECT_TRUE(std::any_of(titles.begin(), titles.end(), [](QQuickItem* title) {
        return title->property("text").toString().startsWith(QStringLiteral("Reset permissions for "));
    }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

// Tab and Shift+Tab reach the filter and Reveal Log, each with its ring, and
// nothing a user can press is left out.
TEST(HistoryScenario, TabReachesEveryControlWithItsRing)
{
    AppScenario scenario;
    ASSERT_TRUE(historyShown(scenario));
    const QStringList tabs = scenario.tabFaults({QStringLiteral("filterPicker"), QStringLiteral("revealLog")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace
