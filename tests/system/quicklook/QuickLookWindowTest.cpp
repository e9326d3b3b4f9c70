/*
 * Checks what the Quick Look window draws for a real QuickLookPanel, and how QuickLookPresenter
 * opens and reuses that window. The fixture writes an image and a log to a throwaway folder. A
 * request goes to the panel, which reads the file off the GUI thread and emits itemChanged; the
 * window follows the panel, and the tests read its items by name. The first test loads the window
 * through the harness, while the others leave that to a presenter on the harness's engine.
 */
#include "system/quicklook/QuickLookPanel.h"
#include "system/quicklook/QuickLookPresenter.h"

#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QQuickWindow>
#include <QScreen>
#include <QtQml/QQmlExtensionPlugin>

// Statically linked QML plugins have to be referenced by name, or the linker may drop them and the
// window's imports fail at load time.
Q_IMPORT_QML_PLUGIN(Larkspan_DesignPlugin)
Q_IMPORT_QML_PLUGIN(Larkspan_QuickLookPlugin)

namespace {

const QUrl kWindow(QStringLiteral("qrc:/Larkspan/QuickLook/QuickLookWindow.qml"));

class QuickLookWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QImage image(640, 400, QImage::Format_RGB32);
        image.fill(QColor(0x2f, 0x6f, 0xb5));
        QPainter painter(&image);
        painter.fillRect(40, 40, 240, 160, QColor(0xf2, 0xb1, 0x3c));
        painter.end();
        ASSERT_TRUE(image.save(at("harbour.png")));
        QFile text(at("build.log"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        // The number is padded to two places, so the first line reads "[ 1] compiled module 7 in
        // 13 ms" and the last "[40] compiled module 280 in 520 ms". The drawing test looks for
        // that padded start.
        for (int i = 1; i <= 40; ++i)
            text.write(QStringLiteral("[%1] compiled module %2 in %3 ms\n").arg(i, 2).arg(i * 7).arg(i * 13).toUtf8());
        text.close();

        QuickLookPanel::Dependencies dependencies;
        // Presenting does nothing by default, as the drawing test loads its window itself.
        dependencies.presentPanel = [] {};
        panel.setDependencies(dependencies);
    }
    void TearDown() override
    {
        // A broken binding in QML gives a warning and lets the test run on, so the warnings are
        // collected and checked after each test.
        EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
    }

    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Asks for the file and waits until its preview, read off the GUI
    // thread, has arrived.
    void show(const QString& path)
    {
        // The spy has to listen before the request is made. Its wait() counts signals that come
        // while it runs, which fits a preview delivered through the event loop.
        QSignalSpy arrived(&panel, &QuickLookPanel::itemChanged);
        panel.showItem(path);
        ASSERT_TRUE(arrived.wait(TestEnvironment::patienceMs())) << path.toStdString();
    }

    // A failed ASSERT in a helper leaves just the helper; the test that called it goes on.
    void showAndRender(const char* file, const char* png)
    {
        show(at(file));
        harness.settle(150);
        ASSERT_TRUE(harness.savePng(renderDirectory() + QLatin1Char('/') + QLatin1String(png)));
    }

    // A Qt Quick item also reads as not visible while a parent is hidden, so this is what the user
    // would see.
    bool visible(const char* name) { return harness.property(QString::fromLatin1(name), "visible").toBool(); }

    // Members are destroyed in reverse order: the harness and its QML go first, while the panel
    // they refer to still exists.
    TestEnvironment::ThrowawayFolder dir;
    QuickLookPanel panel;
    QmlHarness harness;
};

} // namespace

TEST_F(QuickLookWindowTest, DrawsImagesTextAndNotes)
{
    ASSERT_TRUE(harness.load(kWindow, {{QStringLiteral("panel"), QVariant::fromValue(&panel)}}, {720, 540}))
        << harness.warnings().join('\n').toStdString();

    show(at("harbour.png"));
    // itemChanged tells that the panel has its item, not that the Image has loaded it. This polls
    // in steps of 20 ms for about 3 seconds, and the check after it tells success from running out
    // of time.
    for (int waited = 0; waited < 3000 && harness.property(QStringLiteral("image"), "status").toInt() != 1; waited += 20)
        harness.settle(20); // 1: Image.Ready; the image is read off the GUI thread
    EXPECT_EQ(harness.property(QStringLiteral("image"), "status").toInt(), 1);
    // Asks for the same file again, so itemChanged has to come even for an unchanged item, or the
    // wait in show() times out.
    showAndRender("harbour.png", "quicklook-image.png");
    EXPECT_TRUE(visible("image"));
    EXPECT_FALSE(visible("textCard"));
    EXPECT_EQ(harness.property(QStringLiteral("title"), "text").toString(), QStringLiteral("harbour.png"));
    EXPECT_EQ(harness.window()->title(), QStringLiteral("harbour.png"));

    showAndRender("build.log", "quicklook-text.png");
    EXPECT_TRUE(visible("textCard"));
    EXPECT_FALSE(visible("image"));
    EXPECT_TRUE(harness.property(QStringLiteral("text"), "text").toString().startsWith(QStringLiteral("[ 1] compiled")));

    QFile archive(at("bundle.zip"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    // The length is given because the text is followed by raw bytes: a ZIP signature and 64 zeros,
    // enough to be no image and no text.
    archive.write(QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0'));
    archive.close();
    showAndRender("bundle.zip", "quicklook-no-preview.png");
    EXPECT_TRUE(visible("message"));
    EXPECT_EQ(harness.property(QStringLiteral("message"), "text").toString(),
              QStringLiteral("There\u2019s no preview for this kind of item."));

    // Images it cannot draw: a name that promises one over other bytes, and
    // a real header over a body cut short. Either way the window says so.
    QFile fake(at("holiday.jpg"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QByteArray(4096, '\0'));
    fake.close();
    QFile harbour(at("harbour.png"));
    ASSERT_TRUE(harbour.open(QIODevice::ReadOnly));
    QFile cut(at("cut.png"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    // The signature and header chunk of a PNG take 33 bytes, so 80 bytes keep the image size
    // readable while the rest is missing.
    cut.write(harbour.read(80));
    cut.close();
    for (const char* undrawable : {"holiday.jpg", "cut.png"}) {
        SCOPED_TRACE(undrawable);
        show(at(undrawable));
        for (int waited = 0; waited < 3000 && !visible("message"); waited += 20)
            harness.settle(20); // a body read off the GUI thread fails late
        EXPECT_TRUE(visible("message"));
        EXPECT_FALSE(visible("image"));
        // Worded differently from the archive's note: there the kind has no preview, here this one
        // file can't be drawn.
        EXPECT_EQ(harness.property(QStringLiteral("message"), "text").toString(),
                  QStringLiteral("There\u2019s no preview for this file."));
    }
    ASSERT_TRUE(harness.savePng(renderDirectory() + QStringLiteral("/quicklook-undrawable.png")));

    showAndRender("vanished.mov", "quicklook-missing.png");
    EXPECT_TRUE(visible("message"));
    EXPECT_FALSE(visible("textCard"));
    EXPECT_FALSE(visible("image"));
    EXPECT_FALSE(visible("detail"));
}

TEST_F(QuickLookWindowTest, ThePresenterKeepsOneWindowAcrossClosing)
{
    // Leaves unit-test mode, in which the presenter would open no window.
    TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", "0");
    QStringList opened;
    {
        QuickLookPresenter presenter(harness.engine(), panel);
        // Starts from the dependencies in force after the presenter was made and replaces one of
        // them. A fresh set would lose the presentPanel that brings up its window.
        QuickLookPanel::Dependencies dependencies = panel.dependencies();
        dependencies.openInDefaultApplication = [&](const QString& path) { opened.append(path); };
        panel.setDependencies(dependencies);

        show(at("build.log"));
        QQuickWindow* window = presenter.window();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());

        // All of it on the screen.
        const QRect free = window->screen()->availableGeometry();
        EXPECT_TRUE(free.contains(window->geometry()))
            << window->x() << "," << window->y() << " " << window->width() << "x" << window->height();

        // Closing hides the window without destroying it, so the pointer stays usable and the next
        // item appears in the same window.
        window->close();
        EXPECT_FALSE(window->isVisible());
        show(at("harbour.png"));
        EXPECT_EQ(presenter.window(), window);
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->title(), QStringLiteral("harbour.png"));

        // A folder is no document: the window says so, nothing opens.
        window->close();
        show(dir.path());
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(panel.kind(), QuickLookPanel::Kind::NoPreview);
    }
    // Without its presenter the controller has no window and shows nothing.
    panel.showItem(at("build.log"));
    // Still the folder shown last: the request for build.log left the item alone.
    EXPECT_EQ(panel.item(), dir.path());
}

TEST_F(QuickLookWindowTest, NothingOpensUnderUnitTests)
{
    QuickLookPresenter presenter(harness.engine(), panel);
    show(at("build.log"));
    EXPECT_EQ(panel.item(), at("build.log"));
    // The panel took the item, yet no window was made; the presenter creates one when it first has
    // to present.
    EXPECT_EQ(presenter.window(), nullptr);
}
