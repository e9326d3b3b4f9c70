/*
 * Checks the bundled fonts and the text styles built on them: the files exist and load, digits
 * share one width, the no-break space draws as a space, and each style resolves to its intended
 * face. The tests that measure or draw load the fonts themselves first, so each can run alone.
 * Sizes are stated in design points and compared after conversion to font points.
 */
#include "design/FontTokens.h"
#include "design/SymbolTable.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>

namespace {

TEST(FontTokensTest, FontFilesAreInstalledAndLoad)
{
    // Each file is checked by name before loading, so a failure says which one is absent and not
    // merely that loading failed.
    for (const QString& file : FontTokens::fontFiles())
        EXPECT_TRUE(QFile::exists(file)) << file.toStdString() << " (run scripts/setup.sh)";
    EXPECT_TRUE(FontTokens::loadBundled());
}

// Figures in columns and counters must not jitter: every digit of every text
// style has one advance width (Qt 6.4 cannot ask for tabular figures).
TEST(FontTokensTest, EveryStyleHasEqualWidthDigits)
{
    FontTokens::loadBundled();
    // Walks the styles by their integer values, so it relies on these two being the first and last
    // enumerators with no gaps between. A style added outside that range would go unchecked.
    for (int t = int(FontToken::qelCardTitle); t <= int(FontToken::qelMonoBody); ++t) {
        const QFont font = FontTokens::font(FontToken(t));
        const QFontMetricsF metrics(font);
        const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit)
            EXPECT_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero) << "style " << t << " digit " << digit;
        // Equal single widths do not rule out kerning between neighbours, so a run of digits is
        // measured as well.
        EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("1111")), metrics.horizontalAdvance(QStringLiteral("0000")));
    }
}

// A figure is held to its unit by a no-break space: every style has the
// glyph and draws it as it draws a space, never as a missing-glyph box.
TEST(FontTokensTest, EveryStyleDrawsTheNoBreakSpaceAsASpace)
{
    FontTokens::loadBundled();
    // Draws black text on a white image of fixed size and format, so two results can be compared
    // pixel by pixel.
    const auto drawn = [](const QFont& font, const QString& text) {
        QImage image(200, 60, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels; without the fill, two equal drawings could
        // differ.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(4, 44), text);
        return image;
    };
    for (int t = int(FontToken::qelCardTitle); t <= int(FontToken::qelMonoBody); ++t) {
        const QFont font = FontTokens::font(FontToken(t));
        // Asks the raw font itself, because normal text drawing could take an absent glyph from
        // another font and hide the gap.
        EXPECT_TRUE(QRawFont::fromFont(font).supportsCharacter(char32_t(0x00A0))) << "style " << t;
        const QFontMetricsF metrics(font);
        // Equal width alone would let a visible box of the same width pass, so the drawings are
        // compared too.
        EXPECT_EQ(metrics.horizontalAdvance(QChar(0x00A0)), metrics.horizontalAdvance(QLatin1Char(' '))) << "style " << t;
        EXPECT_EQ(drawn(font, QStringLiteral("12.3\u00a0KB")), drawn(font, QStringLiteral("12.3 KB"))) << "style " << t;
    }
}

TEST(FontTokensTest, StylesResolveToTheirFamiliesWeightsAndSizes)
{
    FontTokens::loadBundled();
    struct Case {
        FontToken token;
        QString family;
        qreal designPoints;
        QFont::Weight weight;
    };
    // The three 12.5-point system styles differ only in weight, so a missing weight file would
    // make them look alike.
    const Case cases[] = {
        {FontToken::qelCardTitle, FontTokens::systemFamily(), 12.5, QFont::DemiBold},
        {FontToken::qelBody, FontTokens::systemFamily(), 12.5, QFont::Normal},
        {FontToken::qelRowTitle, FontTokens::systemFamily(), 12.5, QFont::Medium},
        {FontToken::qelCaption, FontTokens::systemFamily(), 11, QFont::Normal},
        {FontToken::qelLabel, FontTokens::systemFamily(), 10.5, QFont::DemiBold},
        {FontToken::qelMetric, FontTokens::systemFamily(), 25, QFont::DemiBold},
        {FontToken::qelHero, FontTokens::systemFamily(), 40, QFont::DemiBold},
        {FontToken::qelMono, FontTokens::monoFamily(), 10.5, QFont::Normal},
        {FontToken::qelMonoBody, FontTokens::monoFamily(), 12, QFont::Normal},
    };
    for (const Case& c : cases) {
        const QFont font = FontTokens::font(c.token);
        // QFontInfo describes the font actually matched, not the one requested, so a silent
        // substitution shows up as a wrong family or weight.
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), c.family) << int(c.token);
        EXPECT_EQ(info.weight(), c.weight) << int(c.token) << " " << info.styleName().toStdString();
        // The size is read from the requested font and must equal the converted design size.
        EXPECT_NEAR(font.pointSizeF(), FontTokens::toFontPoints(c.designPoints), 1e-9);
    }
    // Distinct weights really are distinct faces, not one face reused.
    EXPECT_EQ(QFontInfo(FontTokens::font(FontToken::qelRowTitle)).styleName(), QStringLiteral("Medium"));
    // The face calls itself Semibold although Qt's name for the weight is DemiBold.
    EXPECT_EQ(QFontInfo(FontTokens::font(FontToken::qelCardTitle)).styleName(), QStringLiteral("Semibold"));
}

} // namespace
