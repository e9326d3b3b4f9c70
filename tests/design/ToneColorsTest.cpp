/*
 * Checks which palette colour, symbol and word each tone or kind gets, first by calling ToneColors
 * directly and then through QML components loaded in a harness. The first test runs tables of
 * words through both appearances and takes its expected colours from the palette, apart from two
 * fixed hex values for "trash". The second forces the shared AppearanceSource to light, reads the
 * components' properties, switches to dark and reads the same objects again. The forced appearance
 * is state outside the test, so the test ends by clearing it.
 */
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "design/ToneColors.h"
#include "support/QmlHarness.h"

#include <gtest/gtest.h>

namespace {

// The expected side goes through the palette too, so the tables pin which token a word uses and
// not the token's value.
QColor token(ColorToken t, Appearance a) { return PaletteTokens::resolve(t, a); }

// "shouting", "other" and "nonsense" are the words with no colour of their own: they must come out
// like "neutral", "info" and "standard".
TEST(ToneColors, EveryWordHasItsColourAndUnknownWordsThePlainOne)
{
    for (const Appearance a : {Appearance::light, Appearance::dark}) {
        // The four ink rows take no appearance, so the same pair is expected in light and dark;
        // the last three rows are resolved for the appearance of this turn.
        const struct {
            const char* tone;
            QColor text;
            QColor fill;
        } pills[] = {
            {"ok", PaletteTokens::ink(InkToken::pillOk).text, PaletteTokens::ink(InkToken::pillOk).fill},
            {"warn", PaletteTokens::ink(InkToken::pillWarn).text, PaletteTokens::ink(InkToken::pillWarn).fill},
            {"bad", PaletteTokens::ink(InkToken::pillBad).text, PaletteTokens::ink(InkToken::pillBad).fill},
            {"info", PaletteTokens::ink(InkToken::pillInfo).text, PaletteTokens::ink(InkToken::pillInfo).fill},
            {"muted", token(ColorToken::textTertiary, a), token(ColorToken::track, a)},
            {"neutral", token(ColorToken::textSecond, a), token(ColorToken::track, a)},
            {"shouting", token(ColorToken::textSecond, a), token(ColorToken::track, a)},
        };
        for (const auto& p : pills) {
            EXPECT_EQ(ToneColors::pillText(p.tone, a), p.text) << p.tone;
            EXPECT_EQ(ToneColors::pillFill(p.tone, a), p.fill) << p.tone;
        }
        const struct {
            const char* kind;
            ColorToken colour;
            const char* symbol;
        } banners[] = {
            {"warning", ColorToken::orange, "exclamationmark.triangle.fill"},
            {"success", ColorToken::green, "checkmark.shield.fill"},
            {"info", ColorToken::blue, "info.circle.fill"},
            {"other", ColorToken::blue, "info.circle.fill"},
        };
        for (const auto& b : banners) {
            const QColor base = token(b.colour, a);
            EXPECT_EQ(ToneColors::bannerColor(b.kind, a), base) << b.kind;
            // rgb() leaves alpha out, so this compares the hue alone; the fill's transparency is
            // checked on its own below.
            EXPECT_EQ(ToneColors::bannerFill(b.kind, a).rgb(), base.rgb()) << b.kind;
            // A tolerance is needed because a colour stores alpha in integer steps: in 8 bits 0.12
            // becomes 31/255, about 0.1216.
            EXPECT_NEAR(ToneColors::bannerFill(b.kind, a).alphaF(), 0.12, 0.005) << b.kind;
            EXPECT_NEAR(ToneColors::bannerBorder(b.kind, a).alphaF(), 0.24, 0.005) << b.kind;
            EXPECT_EQ(ToneColors::bannerSymbol(b.kind), QString::fromLatin1(b.symbol)) << b.kind;
        }
        EXPECT_EQ(ToneColors::proceedColor("standard", a, false), token(ColorToken::text, a));
        EXPECT_EQ(ToneColors::proceedColor("destructive", a, false), token(ColorToken::red, a));
        EXPECT_EQ(ToneColors::proceedColor("nonsense", a, true), token(ColorToken::text, a));
    }
    // These stand outside the loop because each appearance has its own literal colour here, not a
    // token to resolve.
    EXPECT_EQ(ToneColors::proceedColor("trash", Appearance::light, true), QColor("#B71C1C"));
    EXPECT_EQ(ToneColors::proceedColor("trash", Appearance::dark, false), QColor("#FF7B72"));
    Tones tones;
    // The fraction is held to 0..1: -0.5 gives 0 and 1.7 gives 1, while 0.42 passes through
    // unchanged, so exact comparison works.
    EXPECT_EQ(tones.barFraction(-0.5), 0);
    EXPECT_EQ(tones.barFraction(0.42), 0.42);
    EXPECT_EQ(tones.barFraction(1.7), 1);
}

// The components take their colours and words from C++ and follow a change
// of appearance without reloading.
TEST(ToneColors, ComponentsFollowTheAppearance)
{
    // Forced before the components exist, so their first readings belong to a known appearance.
    AppearanceSource::instance().force(Appearance::light);
    QmlHarness harness;
    ASSERT_TRUE(harness.loadText("import QtQuick\nimport QtQuick.Layouts\nimport Larkspan.Design as D\n"
                                 "Column { width: 400\n"
                                 "  D.Pill { objectName: 'pill'; text: 'Idle' }\n"
                                 "  D.Banner { objectName: 'banner'; width: 400; kind: 'warning'; text: 'Careful' }\n"
                                 "  D.ZiveBar { objectName: 'bar'; width: 100; value: 3 }\n"
                                 "  D.ConfirmAlert { objectName: 'alert'; title: 'Go?'; proceedText: 'Go'\n"
                                 "    tint: 'destructive' } }"))
        << harness.warnings().join('\n').toStdString();
    EXPECT_EQ(harness.property("pill", "fillColor").value<QColor>(), token(ColorToken::track, Appearance::light));
    EXPECT_EQ(harness.property("banner", "kindColor").value<QColor>(), token(ColorToken::orange, Appearance::light));
    EXPECT_EQ(harness.property("banner", "kindSymbol").toString(), "exclamationmark.triangle.fill");
    // The value 3 is more than a full bar, so the component must show the same upper limit as
    // barFraction.
    EXPECT_EQ(harness.property("bar", "fraction").toDouble(), 1);
    // The alert above sets no cancelText, so this is the component's own default.
    EXPECT_EQ(harness.property("alert", "cancelText").toString(), "Cancel");
    EXPECT_EQ(harness.property("alert", "proceedColor").value<QColor>(), token(ColorToken::red, Appearance::light));
    // The same objects are read again straight after the switch; a colour copied once at load
    // would still be the light one.
    AppearanceSource::instance().force(Appearance::dark);
    EXPECT_EQ(harness.property("pill", "fillColor").value<QColor>(), token(ColorToken::track, Appearance::dark));
    EXPECT_EQ(harness.property("banner", "kindColor").value<QColor>(), token(ColorToken::orange, Appearance::dark));
    EXPECT_EQ(harness.property("alert", "proceedColor").value<QColor>(), token(ColorToken::red, Appearance::dark));
    AppearanceSource::instance().force(std::nullopt);
    // Checked last, so that warnings raised while bindings follow the switch count as well as
    // those from loading.
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace
