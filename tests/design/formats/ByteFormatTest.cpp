/*
 * Pins how byte counts become text and how typed sizes become byte counts. The two directions use
 * different factors: showing divides by 1000, parsing multiplies by 1024, so 1500 is shown as "1.5
 * KB" while that text parses to 1536. Shown sizes hold number and unit together with a no-break
 * space, which the parser must accept back. The line for available space is built from the same
 * wording.
 */
#include "design/formats/AvailableSpace.h"
#include "design/formats/ByteFormat.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QTextBoundaryFinder>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

struct StringCase {
    double bytes;
    const char* expected;
};

// The unit is picked after rounding to one decimal: 999949 is 999.9 KB, but 999950 would round to
// 1000.0 KB and so moves up to 1.0 MB. PB is the last unit, so 1e18 stays there as 1000.0, and
// negative zero loses its sign.
TEST(ByteFormatTest, StringChoosesUnitByRoundedValue)
{
    const StringCase cases[] = {
        {0, "0\u00a0B"},
        {999.4, "999\u00a0B"},
        {999.5, "1.0\u00a0KB"},
        {1000, "1.0\u00a0KB"},
        {999949, "999.9\u00a0KB"},
        {999950, "1.0\u00a0MB"},
        {1234567, "1.2\u00a0MB"},
        {123456789012.0, "123.5\u00a0GB"},
        {1e15, "1.0\u00a0PB"},
        {1e18, "1000.0\u00a0PB"},
        {5e18, "5000.0\u00a0PB"},
        {-1500, "-1.5\u00a0KB"},
        {-0.0, "0\u00a0B"},
        {999999999999950.0, "1.0\u00a0PB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ByteFormat::string(c.bytes).toStdString(), c.expected) << c.bytes;
}

TEST(ByteFormatTest, StringIgnoresTheProcessLocale)
{
    // Copies the current default, so it has to be taken before the next line replaces it.
    const QLocale previous;
    // German writes a decimal comma, so a formatter that used the default locale would give "1,5"
    // here.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const char* old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(ByteFormat::string(1500).toStdString(), "1.5\u00a0KB");
    EXPECT_EQ(ByteFormat::string(1234567890123.0).toStdString(), "1.2\u00a0TB");
    std::setlocale(LC_NUMERIC, old ? old : "C");
    QLocale::setDefault(previous);
}

TEST(ByteFormatTest, NonFiniteInputsDoNotPrintGarbage)
{
    // Comparisons with NaN are false and infinity stays infinite however often it is divided, so
    // neither can settle on a unit; a dash takes the number's place.
    EXPECT_EQ(ByteFormat::string(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("—\u00a0B"));
    EXPECT_EQ(ByteFormat::string(std::numeric_limits<double>::infinity()), QStringLiteral("—\u00a0B"));
}

// On screen a size is one word to the line breaker: a wrapping line never
// ends between "12.3" and "KB".
TEST(ByteFormatTest, AShownSizeIsOneWordToTheLineBreaker)
{
    for (const double bytes : {0.0, 999.0, 12'300.0, 35e6, -1500.0, 1e18, std::numeric_limits<double>::quiet_NaN()}) {
        const QString text = ByteFormat::string(bytes);
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
        // The start and end of a text are boundaries in themselves, so only the positions between
        // them are asked about.
        for (qsizetype at = 1; at < text.size(); ++at) {
            breaks.setPosition(int(at));
            EXPECT_FALSE(breaks.isAtBoundary()) << text.toStdString() << " may break at " << at;
        }
    }
}

TEST(ByteFormatTest, PartsSplitNumberAndUnit)
{
    EXPECT_EQ(ByteFormat::parts(1500), (ByteFormat::Parts{"1.5", "KB"}));
    EXPECT_EQ(ByteFormat::parts(-1500), (ByteFormat::Parts{"-1.5", "KB"}));
    EXPECT_EQ(ByteFormat::parts(12), (ByteFormat::Parts{"12", "B"}));
}

// Units count in powers of 1024 whether written K, KB or KiB, in either case: 1.5 GB is 1.5 ×
// 1024³ = 1610612736. A fraction of a byte is kept, as in 3276.8.
TEST(ByteFormatTest, ParseUsesBinaryFactors)
{
    const std::pair<const char*, double> accepted[] = {
        {"1.5GB", 1610612736.0}, {"1.5 gb", 1610612736.0}, {"1.5 GiB", 1610612736.0},
        {" 1.5 G ", 1610612736.0}, {"512", 512}, {"512 B", 512}, {"3.2KIB", 3276.8},
        {"1K", 1024}, {"2 mb", 2097152}, {"0B", 0}, {"7", 7}, {"1.5 KB\t", 1536},
        {"1 TB", 1099511627776.0}, {"1 P", 1125899906842624.0},
        // A size as shown, held to its unit by a no-break space.
        {"512\u00a0B", 512}, {"1.5\u00a0KB\u00a0", 1536},
    };
    for (const auto& [text, bytes] : accepted) {
        const auto parsed = ByteFormat::parse(QString::fromUtf8(text));
        // Has to stop the test on failure, since the next line dereferences the optional.
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_DOUBLE_EQ(*parsed, bytes) << text;
    }
    // Refused are a decimal comma, a sign, a point without digits on both sides, a missing number
    // and unknown units.
    const char* refused[] = {"12 bytes", "1,5 GB", "-1 KB", ".5 KB", "1.", "", "KB", "1.5 XB"};
    for (const char* text : refused)
        EXPECT_FALSE(ByteFormat::parse(QString::fromUtf8(text)).has_value()) << text;
}

TEST(AvailableSpaceTest, LineNamesPurgeableOnlyWhenPresent)
{
    EXPECT_EQ(AvailableSpace::line(50'000'000'000ULL, 0), QStringLiteral("50.0\u00a0GB available"));
    EXPECT_EQ(AvailableSpace::line(50'000'000'000ULL, 5'000'000'000ULL),
              QStringLiteral("55.0\u00a0GB available (incl. 5.0\u00a0GB purgeable)"));
    // The sum would wrap round to 0 in 64 bits; it must stay at the largest value, shown as
    // 18446.7 PB.
    EXPECT_EQ(AvailableSpace::line(std::numeric_limits<quint64>::max(), 1),
              QStringLiteral("18446.7\u00a0PB available (incl. 1\u00a0B purgeable)"));
}

} // namespace
