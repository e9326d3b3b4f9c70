/*
 * Checks how a preview panel sorts paths into image, text, other and missing, and what it shows or
 * hands on for each. A fixture fills one folder with samples and ties the panel's two callbacks to
 * a counter and a list, so a test can tell whether the window was brought up or a path went to its
 * default application. Tests that expect a callback to fire first set LARKSPAN_UNIT_TESTS to 0 for
 * their scope, since the panel keeps both quiet in unit-test mode.
 */
#include "system/QuickLookPanel.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Kind = QuickLookPanel::Kind;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT leaves only this helper; the caller goes on, with the test already marked as
    // failed.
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

    // Declared before the panel, so the folder outlives it: members are destroyed in reverse
    // order.
    QTemporaryDir dir;
    QuickLookPanel panel;
    int presented = 0;
    QStringList opened;
};

} // namespace

TEST_F(QuickLookPanelTest, ImagesAndTextAreShownHereAndEverythingElseElsewhere)
{
    // The drawable types are passed in, so one and the same file is Image with this list and Other
    // with the shorter list below.
    const QStringList images = QuickLookPanel::builtInImageTypes();
    const struct {
        const char* name;
        Kind kind;
    } cases[] = {
        {"photo.png", Kind::Image}, {"notes.txt", Kind::Text},     {"source.cpp", Kind::Text},
        {"empty", Kind::Text},      {"archive.zip", Kind::Other},  {"folder", Kind::Other},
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
    panel.showItem(at("photo.png"));
    EXPECT_EQ(panel.kind(), Kind::Image);
    EXPECT_EQ(panel.imageSource(), QUrl::fromLocalFile(at("photo.png")));
    EXPECT_EQ(panel.title(), QStringLiteral("photo.png"));
    EXPECT_TRUE(panel.showsImage());
    EXPECT_FALSE(panel.showsText() || panel.showsMessage());

    panel.showItem(at("notes.txt"));
    EXPECT_EQ(panel.item(), at("notes.txt"));
    EXPECT_EQ(panel.previewItemCount(), 1);
    EXPECT_EQ(panel.kind(), Kind::Text);
    EXPECT_EQ(panel.text(), QStringLiteral("first line\nsecond line\n"));
    EXPECT_TRUE(panel.imageSource().isEmpty());
    EXPECT_TRUE(panel.showsText());
    // One call for the image and one for the text: the panel is presented anew for each item
    // although it holds a single one.
    EXPECT_EQ(presented, 2);

    // Other kinds go to their application; the window is not brought up.
    panel.showItem(at("archive.zip"));
    EXPECT_EQ(opened, QStringList{at("archive.zip")});
    EXPECT_EQ(presented, 2);
    EXPECT_EQ(panel.item(), at("archive.zip"));

    // A missing file still opens the panel, which says so.
    panel.showItem(at("gone.txt"));
    EXPECT_EQ(presented, 3);
    EXPECT_EQ(panel.kind(), Kind::Missing);
    EXPECT_FALSE(panel.message().isEmpty());
    EXPECT_TRUE(panel.showsMessage());
    EXPECT_FALSE(panel.showsImage() || panel.showsText());
    EXPECT_EQ(panel.item(), at("gone.txt"));
}

TEST_F(QuickLookPanelTest, NothingOpensWithoutAWindowOrUnderUnitTests)
{
    panel.showItem(at("notes.txt")); // the test main runs in unit-test mode
    // The item is taken over even in unit-test mode; only the callbacks stay silent.
    EXPECT_EQ(panel.item(), at("notes.txt"));
    panel.showItem(at("archive.zip"));
    EXPECT_EQ(presented, 0);
    EXPECT_TRUE(opened.isEmpty());

    TestEnvironment::ScopedEnv live("LARKSPAN_UNIT_TESTS", "0");
    // No dependencies are set here, so there is no presentPanel to call, and the panel then does
    // not keep the item either.
    QuickLookPanel windowless;
    windowless.showItem(at("notes.txt"));
    EXPECT_TRUE(windowless.item().isEmpty());
    EXPECT_EQ(windowless.previewItemCount(), 0);
}

TEST_F(QuickLookPanelTest, LongTextIsCutAtALineAndMarked)
{
    QByteArray big;
    // Each line is 63 characters and a newline, so the file grows in steps of 64 bytes and stops
    // just past the limit.
    while (big.size() <= QuickLookPanel::kTextLimit)
        big += "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    writeBytes(at("big.log"), big);
    panel.showItem(at("big.log"));
    ASSERT_EQ(panel.kind(), Kind::Text);
    // A cut in the middle of a line would leave something other than a newline before the
    // ellipsis.
    EXPECT_TRUE(panel.text().endsWith(QStringLiteral("abcde\n\u2026")));
    // The ellipsis is one UTF-16 unit, so it adds 1 to size(), within the 2 allowed here.
    EXPECT_LE(panel.text().size(), QuickLookPanel::kTextLimit + 2);
}
