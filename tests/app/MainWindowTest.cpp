#include "design/ConfirmPrompt.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(Larkspan_AppPlugin)

namespace {

TEST(MainWindowTest, LoadsWithoutWarnings)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/App/Main.qml"))))
        << harness.warnings().join('\n').toStdString();
    ASSERT_NE(harness.window(), nullptr);
    EXPECT_EQ(harness.window()->title(), QStringLiteral("Larkspan"));
    EXPECT_EQ(harness.window()->minimumSize(), QSize(1080, 680));
    EXPECT_NE(harness.find(QStringLiteral("rootView")), nullptr);
    EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/main-window.png")));
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// Confirmations attach to the main window, not to whichever window has the
// focus.
TEST(MainWindowTest, ConfirmationsFindTheMainWindow)
{
    QWindow other;
    other.resize(200, 100);
    other.show();
    other.requestActivate();
    QmlHarness harness;
    ASSERT_TRUE(harness.load(QUrl(QStringLiteral("qrc:/Larkspan/App/Main.qml"))))
        << harness.warnings().join('\n').toStdString();
    other.requestActivate();
    harness.settle(20);
    EXPECT_EQ(ConfirmPrompt::featureWindow(), harness.window());
}

} // namespace
