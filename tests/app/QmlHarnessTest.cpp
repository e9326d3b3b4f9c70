#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace {

// The screen tests rely on the harness noticing a broken binding.
TEST(QmlHarnessTest, RecordsBindingWarnings)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nItem { width: undefinedThing.width }"));
    EXPECT_FALSE(harness.warnings().isEmpty());
}

TEST(QmlHarnessTest, ReadsNamedProperties)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nItem { width: 10; height: 10; Text { objectName: \"label\"; text: \"hi\" } }"));
    EXPECT_EQ(harness.property(QStringLiteral("label"), "text").toString(), QStringLiteral("hi"));
    EXPECT_TRUE(harness.warnings().isEmpty());
}

// A check or a click right after a settle meets the items where their
// layout puts them and the rows a view makes, however short the wait and
// however loaded the machine: both are done as a frame is prepared.
TEST(QmlHarnessTest, SettleEndsWithTheItemsPlacedAndTheRowsMade)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nimport QtQuick.Layouts\n"
                                 "ColumnLayout {\n"
                                 "  width: 200; height: 400; spacing: 0\n"
                                 "  function grow() { first.visible = true; rows.append({ name: \"b\" }); rows.append({ name: \"c\" }) }\n"
                                 "  Rectangle { id: first; visible: false; Layout.preferredHeight: 50; Layout.fillWidth: true }\n"
                                 "  Rectangle { objectName: \"second\"; Layout.preferredHeight: 50; Layout.fillWidth: true }\n"
                                 "  ListView {\n"
                                 "    objectName: \"list\"; Layout.fillHeight: true; Layout.fillWidth: true\n"
                                 "    model: ListModel { id: rows; ListElement { name: \"a\" } }\n"
                                 "    delegate: Rectangle { objectName: \"row\"; width: 200; height: 20 }\n"
                                 "  }\n"
                                 "}\n"));
    auto* second = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("second")));
    auto* list = qobject_cast<QQuickItem*>(harness.find(QStringLiteral("list")));
    ASSERT_TRUE(second && list);
    const auto rowsMade = [list] {
        int made = 0;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
            made += child->objectName() == QLatin1String("row");
        return made;
    };
    EXPECT_EQ(second->y(), 0);
    EXPECT_EQ(rowsMade(), 1);

    QMetaObject::invokeMethod(harness.root(), "grow");
    harness.settle(0);
    EXPECT_EQ(second->y(), 50);
    EXPECT_EQ(rowsMade(), 3);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join(u'\n').toStdString();
}

} // namespace
