/*
 * Tests the alert that asks before the Trash is emptied: its texts, its answers and its look. The
 * first test reads the request as plain data. The others load a small window in a QmlHarness,
 * create a QmlConfirmPresenter on the same engine and then call ask, which shows the request as a
 * sheet in that window.
 */
#include "design/AppearanceSource.h"
#include "system/trashalert/TrashEmptyAlert.h"

#include "support/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <optional>

// Pulls the statically linked design module into the test binary, so that the QML engine can find
// it.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)

namespace {

const QByteArray kWindow = R"(
import QtQuick
Rectangle {
    width: 640
    height: 300
    color: "#ECEAE6"
    focus: true
}
)";

// A missing child gives an empty string, so a wrong name shows up as a failed comparison and not
// as a crash.
QString text(QQuickItem* sheet, const char* name)
{
    QObject* child = sheet->findChild<QObject*>(QString::fromLatin1(name));
    return child ? child->property("text").toString() : QString();
}

TEST(TrashEmptyAlert, TheRequestCarriesTheTrashTexts)
{
    // One item takes the singular, and 1500 bytes read 1.5 KB in decimal units. The last argument
    // adds the sentence about items just moved.
    const ConfirmPrompt::Request request = TrashEmptyAlert::make(1, 1500, false);
    EXPECT_EQ(request.title, QStringLiteral("Permanently delete 1 item from the Trash?"));
    EXPECT_EQ(request.message, QStringLiteral("This frees 1.5\u00a0KB. This can\u2019t be undone."));
    EXPECT_EQ(request.proceed, QStringLiteral("Empty Trash"));
    EXPECT_EQ(request.style, ConfirmPrompt::Style::informational);
    EXPECT_EQ(request.tint, ConfirmPrompt::Tint::trash);
    EXPECT_TRUE(TrashEmptyAlert::make(2, 1500, true).message.endsWith(
        QStringLiteral(" This also removes anything you just moved to the Trash.")));
}

TEST(TrashEmptyAlert, ReturnCancelsAndOnlyTheButtonEmpties)
{
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText(kWindow, {}, {640, 300}));
    QmlConfirmPresenter presenter(harness.engine());

    // Empty until an answer arrives, which tells "not answered yet" from cancel.
    std::optional<TrashEmptyChoice> choice;
    TrashEmptyAlert::ask(3, 2'400'000'000, true, [&](TrashEmptyChoice c) { choice = c; }, harness.window());
    QQuickItem* sheet = presenter.activeSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(text(sheet, "confirmTitle"), QStringLiteral("Permanently delete 3 items from the Trash?"));
    // Return picks the harmless answer, so a stray key press deletes nothing.
    QTest::keyClick(harness.window(), Qt::Key_Return);
    EXPECT_EQ(choice, TrashEmptyChoice::cancel);

    // Clears the first answer, so the check after the click cannot pass on a leftover value.
    choice.reset();
    TrashEmptyAlert::ask(3, 2'400'000'000, true, [&](TrashEmptyChoice c) { choice = c; }, harness.window());
    auto* button = presenter.activeSheet()->findChild<QQuickItem*>(QStringLiteral("confirmProceed"));
    ASSERT_NE(button, nullptr);
    // Clicks the button's centre, mapped from its own coordinates to those of the window.
    QTest::mouseClick(harness.window(), Qt::LeftButton, Qt::NoModifier,
                      button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    EXPECT_EQ(choice, TrashEmptyChoice::empty);
    EXPECT_TRUE(harness.warnings().isEmpty()) << qPrintable(harness.warnings().join('\n'));
}

// The alert with its own texts, for review in both appearances.
TEST(TrashEmptyAlert, Renders)
{
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        AppearanceSource::instance().force(appearance);
        QmlHarness harness;
        ASSERT_TRUE(harness.loadText(kWindow, {}, {640, 300}));
        QmlConfirmPresenter presenter(harness.engine());
        // No answer is given here, so the callback stays empty.
        TrashEmptyAlert::ask(1, 1500, false, {}, harness.window());
        harness.settle();
        const QString name = appearance == Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
        EXPECT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/trash-empty-alert-") + name + u".png"));
        EXPECT_TRUE(harness.warnings().isEmpty()) << qPrintable(harness.warnings().join('\n'));
    }
    // The appearance source is one shared instance; without this, later tests in the process would
    // keep the dark look.
    AppearanceSource::instance().force(std::nullopt);
}

} // namespace
