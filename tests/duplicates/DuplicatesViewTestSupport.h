#pragma once

#include "DuplicatesStoreTestSupport.h"
#include "maintenance/ScreenTestSupport.h"

#include "duplicates/DuplicatesStore.h"
#include "support/LayoutCheck.h"
#include "support/QmlHarness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QTest>

// What the Duplicates screen tests share: the screen loaded over a store,
// whether an item so named is shown, keys pressed, both appearances rendered.
// Items are found through the harness (QmlHarness::item, findItem, findItems).
namespace DuplicatesViewTestSupport {

class ScreenDriver {
protected:
    // The whole screen, 980 by 820, its window active so keys reach its
    // shortcuts.
    static bool loadScreen(QmlHarness& harness, DuplicatesStore* store)
    {
        const bool loaded = harness.loadText(
            "import QtQuick\nimport Larkspan.Duplicates\nDuplicatesView { width: 980; height: 820 }\n",
            {{QStringLiteral("store"), QVariant::fromValue(store)}}, {980, 820});
        EXPECT_TRUE(loaded) << harness.warnings().join('\n').toStdString();
        harness.window()->requestActivate();
        harness.settle(60);
        return loaded;
    }
    // Found, and it and every item around it visible.
    static bool shown(QmlHarness& harness, const QString& name)
    {
        QQuickItem* found = harness.item(name);
        for (QQuickItem* at = found; at; at = at->parentItem())
            if (!at->isVisible())
                return false;
        return found != nullptr;
    }
    static bool opened(QmlHarness& harness, const char* popup)
    {
        QObject* found = harness.find(QString::fromUtf8(popup));
        return found && found->property("opened").toBool();
    }
    static void key(QmlHarness& harness, Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(harness.window(), key, modifiers);
        harness.settle(30);
    }
    // renders/duplicates-<name>-{light,dark}.png, with no warning so far and
    // nothing a user cannot read (LayoutCheck).
    static void render(QmlHarness& harness, const char* name)
    {
        ScreenTestSupport::renderBoth(harness, QStringLiteral("duplicates"), QString::fromUtf8(name));
        EXPECT_TRUE(harness.warnings().isEmpty()) << name << ": " << harness.warnings().join('\n').toStdString();
        QmlHarness::drawFrame(harness.window());
        const QStringList faults = LayoutCheck::faults(harness.window());
        EXPECT_TRUE(faults.isEmpty()) << name << ": " << faults.join('\n').toStdString();
    }
};

} // namespace DuplicatesViewTestSupport
