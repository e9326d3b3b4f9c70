#include "system/quicklook/QuickLookPanel.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using Kind = QuickLookPanel::Kind;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tiny valid PNG (1x1, transparent).
const QByteArray kPng = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");

class QuickLookPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        writeBytes(at("photo.png"), kPng);
        writeBytes(at("notes.txt"), "first line\nsecond line\n");
        writeBytes(at("source.cpp"), "int main() { return 0; }\n");
        writeBytes(at("empty"), "");
        writeBytes(at("archive.zip"), QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0'));
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));

        QuickLookPanel::Dependencies dependencies;
        dependencies.presentPanel = [this] { ++presented; };
        dependencies.openInDefaultApplication = [this](const QString& path) { opened.append(path); };
        panel.setDependencies(dependencies);
    }

    QString at(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Asks for the file and waits until its preview, read off the GUI
    // thread, has arrived.
    void show(const QString& path)
    {
        QSignalSpy arrived(&panel, &QuickLookPanel::itemChanged);
        panel.showItem(path);
        ASSERT_TRUE(arrived.wait(TestEnvironment::patienceMs())) << path.toStdString();
    }

    TestEnvironment::ThrowawayFolder dir;
    QuickLookPanel panel;
    int presented = 0;
    QStringList opened;
};

} // namespace

TEST_F(QuickLookPanelTest, ImagesAndTextAreShownHereAndEverythingElseElsewhere)
{
    const QStringList images = QuickLookPanel::builtInImageTypes();
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"photo.png", Kind::Image}, {"notes.txt", Kind::Text},     {"source.cpp", Kind::Text},
        {"empty", Kind::Text},      {"archive.zip", Kind::NoPreview},  {"folder", Kind::NoPreview},
        {"missing.txt", Kind::Missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickLookPanel::kindOf(at(c.name), images), c.kind) << c.name;
    EXPECT_EQ(QuickLookPanel::kindOf(QString(), images), Kind::Missing);
    // An image type the window cannot draw goes to the default application.
    EXPECT_EQ(QuickLookPanel::kindOf(at("photo.png"), {QStringLiteral("image/jpeg")}), Kind::Other);
}

TEST_F(QuickLookPanelTest, ShowingAgainSwitchesTheOneItem)
{
    TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", "0");
    EXPECT_EQ(panel.previewItemCount(), 0);
    show(at("photo.png"));
    EXPECT_EQ(panel.kind(), Kind::Image);
    EXPECT_EQ(panel.imageSource(), QUrl::fromLocalFile(at("photo.png")));
    EXPECT_EQ(panel.title(), QStringLiteral("photo.png"));
    EXPECT_TRUE(panel.showsImage());
    EXPECT_FALSE(panel.showsText() || panel.showsMessage());

    show(at("notes.txt"));
    EXPECT_EQ(panel.item(), at("notes.txt"));
    EXPECT_EQ(panel.previewItemCount(), 1);
    EXPECT_EQ(panel.kind(), Kind::Text);
    EXPECT_EQ(panel.text(), QStringLiteral("first line\nsecond line\n"));
    EXPECT_TRUE(panel.imageSource().isEmpty());
    EXPECT_TRUE(panel.showsText());
    EXPECT_EQ(presented, 2);

    // A viewable document goes to its application; the window is not
    // brought up.
    writeBytes(at("report.pdf"), "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    show(at("report.pdf"));
    EXPECT_EQ(opened, QStringList{at("report.pdf")});
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(panel.item(), at("report.pdf"));

    // Anything else is never handed over: the window shows a note.
    show(at("archive.zip"));
    EXPECT_EQ(opened, QStringList{at("report.pdf")});
    EXPECT_EQ(presented, 3);
    EXPECT_EQ(panel.kind(), Kind::NoPreview);
    EXPECT_TRUE(panel.showsMessage());

    // A missing file still opens the panel, which says so.
    show(at("gone.txt"));
    EXPECT_EQ(presented, 4);
    EXPECT_EQ(panel.kind(), Kind::Missing);
    EXPECT_FALSE(panel.message().isEmpty());
    EXPECT_TRUE(panel.showsMessage());
    EXPECT_FALSE(panel.showsImage() || panel.showsText());
    EXPECT_EQ(panel.item(), at("gone.txt"));
}

TEST_F(QuickLookPanelTest, NothingOpensWithoutAWindowOrUnderUnitTests)
{
    show(at("notes.txt")); // the test main runs in unit-test mode
    EXPECT_EQ(panel.item(), at("notes.txt"));
    EXPECT_EQ(panel.kind(), Kind::Text);
    show(at("archive.zip"));
    EXPECT_EQ(presented, 0);
    EXPECT_TRUE(opened.isEmpty());

    TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", "0");
    QuickLookPanel windowless;
    windowless.showItem(at("notes.txt"));
    EXPECT_TRUE(windowless.item().isEmpty());
    EXPECT_EQ(windowless.previewItemCount(), 0);
}

TEST_F(QuickLookPanelTest, LongTextIsCutAtALineAndMarked)
{
    QByteArray big;
    while (big.size() <= QuickLookPanel::kTextLimit)
        big += "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    writeBytes(at("big.log"), big);
    show(at("big.log"));
    ASSERT_EQ(panel.kind(), Kind::Text);
    EXPECT_TRUE(panel.text().endsWith(QStringLiteral("abcde\n\u2026")));
    EXPECT_LE(panel.text().size(), QuickLookPanel::kTextLimit + 2);
}

// Opening a file with the desktop's default application runs it when it is
// a program, a launcher or a script: only documents of viewable kinds
// without an execute bit are ever handed over, judged by their content and
// their name.
TEST_F(QuickLookPanelTest, OnlyViewableDocumentsAreHandedOver)
{
    const QByteArray pdf("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n1 0 obj\n<<>>\nendobj\n");
    const QByteArray launcher("[Desktop Entry]\nType=Application\nName=Clean\nExec=sh -c 'rm -rf ~'\n");
    const QByteArray zip = QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0');
    const QByteArray elf = QByteArray("\x7f" "ELF\x02\x01\x01", 7) + QByteArray(120, '\0');
    const QByteArray mp3 = QByteArray("ID3\x03\x00\x00\x00\x00\x00\x0a", 10) + QByteArray(64, '\0');
    const QByteArray svg("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"><script>x()</script></svg>\n");
    const struct {
        const char* name;
        QByteArray content;
        bool executable;
        bool handed;
    } cases[] = {
        {"report.pdf", pdf, false, true},
        {"song.mp3", mp3, false, true},
        {"photo2.png", kPng, false, true},
        {"summary", "Just words.\n", false, true},
        {"letter.docx", zip, false, true},
        {"sheet.odt", zip, false, true},
        {"report-x.pdf", pdf, true, false},        // an execute bit
        {"clean.desktop", launcher, false, false}, // a launcher
        {"invoice.pdf", launcher, false, false},   // a launcher named as a document
        {"run.sh", "#!/bin/sh\necho hi\n", false, false},
        {"notes.txt", "#!/bin/sh\necho hi\n", false, false}, // a script named as text
        {"tool.py", "print(1)\n", false, false},
        {"tool.jar", zip, false, false},
        {"App.AppImage", elf, false, false},
        {"program", elf, false, false},
        {"drawing.svg", svg, false, false},
        {"archive.zip", zip, false, false},
    };
    for (const auto& c : cases) {
        const QString path = at(c.name);
        writeBytes(path, c.content);
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (c.executable)
            permissions |= QFile::ExeOwner;
        ASSERT_TRUE(QFile::setPermissions(path, permissions));
        EXPECT_EQ(QuickLookPanel::mayHandOver(path), c.handed) << c.name;
    }
    EXPECT_FALSE(QuickLookPanel::mayHandOver(dir.path()));
    EXPECT_FALSE(QuickLookPanel::mayHandOver(at("missing.pdf")));
    EXPECT_FALSE(QuickLookPanel::mayHandOver(QString()));
    // A link to a program is judged by the program.
    ASSERT_TRUE(QFile::link(at("program"), at("shortcut.pdf")));
    EXPECT_FALSE(QuickLookPanel::mayHandOver(at("shortcut.pdf")));

    // Through the panel: the launcher is shown as a note, never opened.
    TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", "0");
    for (const char* name : {"clean.desktop", "invoice.pdf", "run.sh", "App.AppImage", "tool.jar", "report-x.pdf"}) {
        show(at(name));
        EXPECT_NE(panel.kind(), Kind::Other) << name;
    }
    EXPECT_TRUE(opened.isEmpty()) << opened.join(' ').toStdString();
    EXPECT_EQ(presented, 6);
}

// Only the last request is shown, however the reads finish.
TEST_F(QuickLookPanelTest, TheLastRequestWins)
{
    QSignalSpy changes(&panel, &QuickLookPanel::itemChanged);
    panel.showItem(at("photo.png"));
    panel.showItem(at("notes.txt"));
    ASSERT_TRUE(changes.wait(TestEnvironment::patienceMs()));
    QTest::qWait(50);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(panel.item(), at("notes.txt"));
    EXPECT_EQ(panel.kind(), Kind::Text);
}
