/*
 * Pins what of the engine's output a customer may read. mentionsEngine judges one text;
 * customerTranscript drops each line that names the engine, passes it to the log in order and
 * joins the others with line breaks. With no log given, the dropped line goes to standard error.
 */
#include "engine/BrandCopy.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(BrandCopyTest, MentionsEngineOnlyAsWholeWordOrMarker)
{
    // kq57 counts even inside a longer word, as in xkq57y, whereas zive and mo need a boundary on
    // both sides. A hyphen, slash or quote is one; a letter, digit or underscore is not.
    const char* branded[] = {
        "zive: cleaning", "Running ZIVE now", "zive's cache", "MO cleaned", "run (mo) again",
        "\u201cmo\u201d", "mo-clean", "/usr/local/bin/mo", "/opt/kq57/bin", "KQ57", "xkq57y",
    };
    for (const char* text : branded)
        EXPECT_TRUE(BrandCopy::mentionsEngine(QString::fromUtf8(text))) << text;

    const char* plain[] = {
        "molecules everywhere", "demo", "mode", "MO_HOME=/x", "mo_", "mo2", "zivek", "",
        "\u00e9mo", // an accented letter is a word character
    };
    for (const char* text : plain)
        EXPECT_FALSE(BrandCopy::mentionsEngine(QString::fromUtf8(text))) << text;
}

TEST(BrandCopyTest, TranscriptDropsBrandedLinesAndLogsEach)
{
    QStringList logged;
    auto log = [&](const QString& line) { logged.append(line); };

    EXPECT_EQ(BrandCopy::customerTranscript(QStringLiteral("one\nzive: two\nthree"), log),
              QStringLiteral("one\nthree"));
    EXPECT_EQ(logged, QStringList{QStringLiteral("zive: two")});

    logged.clear();
    // With each line dropped the result is empty, with no line breaks left over.
    EXPECT_EQ(BrandCopy::customerTranscript(QStringLiteral("zive a\nmo b\nkq57"), log), QString());
    EXPECT_EQ(logged, (QStringList{"zive a", "mo b", "kq57"}));

    logged.clear();
    EXPECT_EQ(BrandCopy::customerTranscript(QString(), log), QString());
    EXPECT_EQ(BrandCopy::customerTranscript(QStringLiteral("plain\n"), log), QStringLiteral("plain\n"));
    EXPECT_EQ(BrandCopy::customerTranscript(QStringLiteral("a\n\nb"), log), QStringLiteral("a\n\nb"));
    EXPECT_TRUE(logged.isEmpty());
}

TEST(BrandCopyTest, DefaultLogWritesOneRecordToStandardError)
{
    testing::internal::CaptureStderr();
    const QString kept = BrandCopy::customerTranscript(QStringLiteral("first\nzive: middle\nlast"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(kept, QStringLiteral("first\nlast"));
    EXPECT_EQ(err, "Larkspan hid an engine line: zive: middle\n");
}

} // namespace
