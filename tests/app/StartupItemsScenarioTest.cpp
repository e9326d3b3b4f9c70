// Startup Items in the running program on the demo home: a new user opens
// the screen, sees the sections with the broken and the orphaned helper
// marked, searches and filters, turns Notes Pro's helper off (confirmed;
// launchctl recorded, never run), takes it back with Ctrl+Z, turns it off and
// on again from further down the page, and moves the broken helper into the
// fixture's Trash (with the orphaned one, whose file is gone by then) and
// back with Undo; each result comes into view.
#include "support/AppScenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSize>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString supportFile(const AppScenario& scenario, const char* name)
{
    return scenario.home() + QStringLiteral("/Library/Application Support/Larkspan/") + QLatin1String(name);
}

// The labels of the rows on screen, in drawing order.
QStringList shownLabels(AppScenario& scenario)
{
    QStringList labels;
    for (QQuickItem* label : AppScenario::shownItemsIn(scenario.window()->contentItem(), QStringLiteral("startupLabel")))
        labels.append(label->property("text").toString());
    return labels;
}

QString rowText(AppScenario& scenario, const QString& label, const char* part)
{
    QQuickItem* row = scenario.item(QStringLiteral("startupRow:") + label);
    QQuickItem* item = row ? AppScenario::itemIn(row, QLatin1String(part)) : nullptr;
    return item ? item->property("text").toString() : QStringLiteral("<no %1 in %2>").arg(QLatin1String(part), label);
}

// The launchctl commands recorded that change something (the load-state
// reads left out), in order.
QList<QStringList> changesRecorded(const AppScenario& scenario)
{
    QList<QStringList> commands;
    const QJsonArray all = QJsonDocument::fromJson(readAll(supportFile(scenario, "doubled-commands.json")).toUtf8()).array();
    for (const QJsonValue& each : all) {
        QStringList command;
        for (const QJsonValue& word : each.toArray())
            command.append(word.toString());
        if (command.value(0) != QLatin1String("print"))
            commands.append(command);
    }
    return commands;
}

// Turns the wheel until the item is in the scrolled area and the scrolling
// has come to rest, then clicks it.
bool clickInView(AppScenario& scenario, QQuickItem* item)
{
    QQuickItem* scroller = scenario.item(QStringLiteral("screenScroller"));
    for (int i = 0; i < 40 && item && scroller; ++i) {
        if (!scenario.waitUntil([&] { return !scroller->property("moving").toBool(); }))
            return false;
        const double y = item->mapToItem(scroller, QPointF(0, item->height() / 2)).y();
        if (y > 0 && y < scroller->height())
            return scenario.click(item);
        if (!scenario.wheel(scroller, y <= 0 ? 2 : -2))
            return false;
    }
    return false;
}

bool clickInView(AppScenario& scenario, const QString& objectName)
{
    return clickInView(scenario, scenario.item(objectName));
}

// Whether the item lies wholly inside the screen's scrolled area as drawn.
bool inView(AppScenario& scenario, const QString& objectName)
{
    QQuickItem* scroller = scenario.item(QStringLiteral("screenScroller"));
    QQuickItem* item = scenario.item(objectName);
    if (!scroller || !item || !AppScenario::isShown(item))
        return false;
    const QRectF box = item->mapRectToItem(scroller, QRectF(0, 0, item->width(), item->height()));
    return box.top() >= 0 && box.bottom() <= scroller->height();
}

// Turns the wheel over the controls, as a user scrolls down the page, until
// the page is at its end.
bool scrollToEnd(AppScenario& scenario)
{
    QQuickItem* scroller = scenario.item(QStringLiteral("screenScroller"));
    QQuickItem* controls = scenario.item(QStringLiteral("startupControls"));
    for (int i = 0; i < 40 && scroller && controls; ++i) {
        if (!scenario.waitUntil([&] { return !scroller->property("moving").toBool(); }))
            return false;
        if (scroller->property("atYEnd").toBool())
            return true;
        if (!scenario.wheel(controls, -2))
            return false;
    }
    return false;
}

void type(AppScenario& scenario, const QString& text)
{
    for (const QChar c : text)
        scenario.press(Qt::Key(c.toUpper().unicode()));
}

// Confirms the open prompt; a second one offering to quit the owner is
// answered "leave it running".
bool confirm(AppScenario& scenario, const QString& title)
{
    if (!scenario.waitForItem(QStringLiteral("confirmProceed")))
        return false;
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), title);
    if (!scenario.click(QStringLiteral("confirmProceed")))
        return false;
    scenario.settle(200);
    if (scenario.isShown(QStringLiteral("confirmProceed"))
        && scenario.text(QStringLiteral("confirmTitle")).startsWith(QLatin1String("Quit ")))
        return scenario.click(QStringLiteral("confirmCancel"));
    return true;
}

TEST(StartupItemsScenario, TurnOffUndoAndTrashTheBrokenHelper)
{
    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    ASSERT_TRUE(scenario.click(QStringLiteral("sidebarRow.startup")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("startupRow:com.example.editor.helper")); }))
        << scenario.report();
    const QString agents = scenario.home() + QStringLiteral("/Library/LaunchAgents/");
    const QString notes = agents + QStringLiteral("com.example.notespro.sync.plist");
    const QString editor = agents + QStringLiteral("com.example.editor.helper.plist");

    // The sections, and what is broken or orphaned says so.
    EXPECT_TRUE(scenario.isShown(QStringLiteral("startupSection:Background helpers for you")));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("startupSection:Background helpers for all users")));
    EXPECT_TRUE(rowText(scenario, QStringLiteral("com.example.editor.helper"), "startupState").endsWith(QLatin1String("Broken")));
    EXPECT_TRUE(rowText(scenario, QStringLiteral("com.oldvendor.mapper.sync"), "startupState").endsWith(QLatin1String("Orphaned")));
    EXPECT_TRUE(rowText(scenario, QStringLiteral("com.example.notespro.sync"), "startupState").startsWith(QLatin1String("Notes Pro")));
    // Open at Login is read only when asked for (the fixture's list is
    // empty); the settings this system lacks are said to be missing.
    ASSERT_TRUE(scenario.click(QStringLiteral("showLoginButton")));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("showLoginButton")); }));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("noSettingsNote")));
    EXPECT_FALSE(scenario.isShown(QStringLiteral("loginSettingsButton")));
    scenario.savePngs(QStringLiteral("startup-items"));
    // The note wraps beside the buttons, whole, at the smallest window too.
    QQuickWindow* window = scenario.window();
    const QSize standard = window->size();
    QQuickItem* note = scenario.item(QStringLiteral("noSettingsNote"));
    for (const QSize size : {window->minimumSize(), standard}) {
        ASSERT_TRUE(scenario.resizeWindow(size));
        EXPECT_FALSE(note->property("truncated").toBool()) << size.width() << " wide";
        EXPECT_GE(note->width(), 200) << size.width() << " wide";
    }
    QStringList faults = scenario.checkLayouts(QStringLiteral("startup-items"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    const QStringList tabs = scenario.tabFaults({QStringLiteral("Search"), QStringLiteral("Refresh"),
                                                 QStringLiteral("filterButton"), QStringLiteral("appleToggle"),
                                                 QStringLiteral("Turn Off "), QStringLiteral("Reveal "),
                                                 QStringLiteral("startupCheckbox")});
    EXPECT_TRUE(tabs.isEmpty()) << tabs.join(u'\n').toStdString();

    // Search, then the filter menu.
    ASSERT_TRUE(scenario.click(QStringLiteral("Search")));
    type(scenario, QStringLiteral("notes"));
    EXPECT_TRUE(scenario.waitUntil([&] { return shownLabels(scenario) == QStringList{QStringLiteral("com.example.notespro.sync")}; }))
        << shownLabels(scenario).join(u',').toStdString();
    for (int i = 0; i < 5; ++i)
        scenario.press(Qt::Key_Backspace);
    ASSERT_TRUE(scenario.click(QStringLiteral("filterButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("filter:Broken")));
    ASSERT_TRUE(scenario.click(QStringLiteral("filter:Broken")));
    EXPECT_TRUE(scenario.waitUntil([&] { return shownLabels(scenario) == QStringList{QStringLiteral("com.example.editor.helper")}; }))
        << shownLabels(scenario).join(u',').toStdString();
    EXPECT_EQ(scenario.text(QStringLiteral("filterButton")), QStringLiteral("Show: Broken"));
    ASSERT_TRUE(scenario.click(QStringLiteral("filterButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("filter:All")));
    ASSERT_TRUE(scenario.click(QStringLiteral("filter:All")));
    ASSERT_TRUE(scenario.waitUntil([&] { return shownLabels(scenario).size() > 3; }));

    // Turn Notes Pro's helper off: asked first, launchctl recorded, the
    // change journalled and in the history.
    EXPECT_FALSE(scenario.item(QStringLiteral("undoButton"))->isEnabled());
    ASSERT_TRUE(clickInView(scenario, QStringLiteral("Turn Off ") + notes));
    ASSERT_TRUE(confirm(scenario, QStringLiteral("Turn off com.example.notespro.sync?")));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("startupToast")) == QStringLiteral("Turned off com.example.notespro.sync."); }))
        << scenario.report();
    const QString service = QStringLiteral("gui/%1/com.example.notespro.sync").arg(::getuid());
    const QList<QStringList> commands = changesRecorded(scenario);
    EXPECT_EQ(commands, (QList<QStringList>{{QStringLiteral("disable"), service}, {QStringLiteral("bootout"), service}}));
    EXPECT_TRUE(scenario.waitUntil([&] { return readAll(supportFile(scenario, "startup-changes.json")).contains(QLatin1String("\"disable\"")); }));
    // The history is written by a thread of its own.
    EXPECT_TRUE(scenario.waitUntil([&] { return readAll(supportFile(scenario, "startup-history.json")).contains(QLatin1String("com.example.notespro.sync")); }));
    EXPECT_TRUE(scenario.waitUntil([&] { return rowText(scenario, QStringLiteral("com.example.notespro.sync"), "startupState").endsWith(QLatin1String("Disabled by you in Larkspan")); }));
    EXPECT_TRUE(scenario.isShown(QStringLiteral("Turn On ") + notes));
    ASSERT_TRUE(scenario.item(QStringLiteral("undoButton"))->isEnabled());

    // Ctrl+Z takes it back.
    scenario.press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("startupToast")) == QStringLiteral("Undid the last startup change."); }))
        << scenario.report();
    EXPECT_EQ(changesRecorded(scenario),
              (QList<QStringList>{{QStringLiteral("disable"), service},
                                  {QStringLiteral("bootout"), service},
                                  {QStringLiteral("enable"), service},
                                  {QStringLiteral("bootstrap"), QStringLiteral("gui/%1").arg(::getuid()), notes}}));
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Turn Off ") + notes); }));
    EXPECT_FALSE(scenario.item(QStringLiteral("undoButton"))->isEnabled());

    // Off again, then on from further down the page: the page comes back up
    // to the result, at the smallest window and at the default one.
    for (const QSize size : {window->minimumSize(), standard}) {
        window->resize(size);
        ASSERT_TRUE(scenario.waitUntil([&] { return window->size() == size; }));
        ASSERT_TRUE(clickInView(scenario, QStringLiteral("Turn Off ") + notes));
        ASSERT_TRUE(confirm(scenario, QStringLiteral("Turn off com.example.notespro.sync?")));
        ASSERT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Turn On ") + notes); }))
            << scenario.report();
        ASSERT_TRUE(scrollToEnd(scenario));
        ASSERT_FALSE(inView(scenario, QStringLiteral("startupResult"))) << size.width() << " wide";
        ASSERT_TRUE(scenario.click(QStringLiteral("Turn On ") + notes));
        ASSERT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("startupToast")) == QStringLiteral("Turned on com.example.notespro.sync."); }))
            << scenario.report();
        // Held there once the row's buttons have followed the change.
        EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("Turn Off ") + notes); }));
        EXPECT_TRUE(scenario.waitUntil([&] { return inView(scenario, QStringLiteral("startupResult")); }))
            << size.width() << " wide";
        scenario.savePngs(QStringLiteral("startup-items-turned-on-%1").arg(size.width()));
    }

    // The broken helper goes to the fixture's Trash, and Undo puts it back;
    // the orphaned one, chosen with it, is gone by the time the move comes,
    // and the result says so.
    const QString mapper = agents + QStringLiteral("com.oldvendor.mapper.sync.plist");
    QQuickItem* editorRow = scenario.item(QStringLiteral("startupRow:com.example.editor.helper"));
    QQuickItem* mapperRow = scenario.item(QStringLiteral("startupRow:com.oldvendor.mapper.sync"));
    ASSERT_NE(editorRow, nullptr);
    ASSERT_NE(mapperRow, nullptr);
    EXPECT_FALSE(scenario.item(QStringLiteral("trashButton"))->isEnabled());
    ASSERT_TRUE(clickInView(scenario, AppScenario::itemIn(editorRow, QStringLiteral("startupCheckbox"))));
    ASSERT_TRUE(clickInView(scenario, AppScenario::itemIn(mapperRow, QStringLiteral("startupCheckbox"))));
    ASSERT_TRUE(scenario.waitUntil([&] { return scenario.item(QStringLiteral("trashButton"))->isEnabled(); }));
    scenario.savePngs(QStringLiteral("startup-items-review"));
    // Moved from as far down the page as the button stays: the page comes
    // back up to the result.
    ASSERT_TRUE(scrollToEnd(scenario));
    ASSERT_FALSE(inView(scenario, QStringLiteral("startupResult")));
    ASSERT_TRUE(scenario.click(QStringLiteral("trashButton")));
    ASSERT_TRUE(scenario.waitForItem(QStringLiteral("confirmProceed")));
    EXPECT_EQ(scenario.text(QStringLiteral("confirmTitle")), QStringLiteral("Move 2 startup files to the Trash?"));
    ASSERT_TRUE(QFile::remove(mapper));
    ASSERT_TRUE(scenario.click(QStringLiteral("confirmProceed")));
    ASSERT_TRUE(scenario.waitUntil([&] { return !QFileInfo::exists(editor); })) << scenario.report();
    const QStringList trashed = QDir(scenario.home() + QStringLiteral("/.Trash")).entryList({QStringLiteral("*editor.helper*")}, QDir::Files);
    EXPECT_EQ(trashed.size(), 1) << trashed.join(u',').toStdString();
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.text(QStringLiteral("startupToast")).startsWith(QLatin1String("Moved 1 startup file to the Trash.")); }));
    EXPECT_EQ(scenario.text(QStringLiteral("startupToastDetail")),
              QStringLiteral("com.oldvendor.mapper.sync wasn\u2019t moved: its file is no longer there."));
    EXPECT_TRUE(scenario.waitUntil([&] { return inView(scenario, QStringLiteral("startupResult")); }));
    EXPECT_TRUE(scenario.waitUntil([&] { return !scenario.isShown(QStringLiteral("startupRow:com.example.editor.helper")); }));
    scenario.savePngs(QStringLiteral("startup-items-moved"));
    faults = scenario.checkLayouts(QStringLiteral("startup-items-moved"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
    ASSERT_TRUE(clickInView(scenario, QStringLiteral("undoButton")));
    EXPECT_TRUE(scenario.waitUntil([&] { return QFileInfo::exists(editor); })) << scenario.report();
    EXPECT_TRUE(scenario.waitUntil([&] { return scenario.isShown(QStringLiteral("startupRow:com.example.editor.helper")); }));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace
