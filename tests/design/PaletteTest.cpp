/*
 * Checks the colour tokens, the choice between light and dark, and how both reach QML. An
 * environment variable outranks the stored setting, which outranks the lightness of the desktop
 * palette; a forced appearance is used where a test needs a known result. The later tests change
 * those sources while the program runs and expect the same loaded QML item to show new values. The
 * appearance source and the application palette are shared by the whole process, so tests clear
 * the force and put the palette back.
 */
#include "design/AppearanceSource.h"
#include "design/ColorToken.h"
#include "platform/AccessibilityPreferences.h"
#include "platform/Preferences.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>
#include <QThread>

#include <QtQml/QQmlExtensionPlugin>

namespace {

// Builds an expected colour from a hex code and an opacity. Alpha is set through the same float
// call for opaque colours as well, so 1 gives full alpha.
QColor rgb(const char* code, qreal opacity = 1)
{
    QColor c = QColor::fromString(QLatin1String(code));
    c.setAlphaF(float(opacity));
    return c;
}

TEST(PaletteTest, TokenNamesRoundTrip)
{
    // Adding or removing a token means updating this count; it guards the list that the loop below
    // depends on.
    EXPECT_EQ(PaletteTokens::all().size(), 40);
    for (ColorToken token : PaletteTokens::all()) {
        const QString name = toString(token);
        ASSERT_FALSE(name.isEmpty());
        // A name must lead back to the same token, so two tokens sharing one name would fail here.
        EXPECT_EQ(colorTokenFromString(name), token) << name.toStdString();
    }
    // Token names are case-sensitive, unlike the appearance words, and an unknown name gives no
    // value, not a default colour.
    EXPECT_EQ(colorTokenFromString(QStringLiteral("Accent")), std::nullopt);
}

TEST(PaletteTest, ValuesFollowTheAppearance)
{
    struct Case {
        ColorToken token;
        QColor light;
        QColor dark;
    };
    // Several tokens change more than their hue: the card is 0.92 opaque in light but solid in
    // dark, and the track goes from black at 0.075 to white at 0.09.
    const Case cases[] = {
        {ColorToken::accent, rgb("#C2185B"), rgb("#FF7AA8")},
        {ColorToken::orange, rgb("#7A4B00"), rgb("#FF9F0A")},
        {ColorToken::plum, rgb("#2A1238"), rgb("#120C17")},
        {ColorToken::card, rgb("#FFFFFF", 0.92), rgb("#2C2336")},
        {ColorToken::cardSubtle, rgb("#000000", 0.022), rgb("#FFFFFF", 0.028)},
        {ColorToken::panel, rgb("#F6F1ED"), rgb("#251D2E")},
        {ColorToken::track, rgb("#000000", 0.075), rgb("#FFFFFF", 0.09)},
        {ColorToken::chipFill, rgb("#2A1238", 0.08), rgb("#FFF6EC", 0.1)},
        {ColorToken::text, rgb("#2A1238"), rgb("#FFF6EC")},
        {ColorToken::primaryDisabledBorder, rgb("#CCC5CC"), rgb("#52475B")},
        {ColorToken::destructiveFill, rgb("#C62828"), rgb("#C62828")},
        {ColorToken::destructiveLabel, QColor(Qt::white), QColor(Qt::white)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PaletteTokens::resolve(c.token, Appearance::light), c.light) << toString(c.token).toStdString();
        EXPECT_EQ(PaletteTokens::resolve(c.token, Appearance::dark), c.dark) << toString(c.token).toStdString();
    }
    // States the card's difference in opacity on its own: what lies behind a card shows through in
    // light and not in dark.
    EXPECT_LT(PaletteTokens::resolve(ColorToken::card, Appearance::light).alphaF(), 1.0f);
    EXPECT_EQ(PaletteTokens::resolve(ColorToken::card, Appearance::dark).alphaF(), 1.0f);
}

TEST(PaletteTest, StrokeIsTheLineAndFixedTokensNeverChange)
{
    // Stroke must stay equal to line in both appearances, so a change to one has to be made to the
    // other.
    EXPECT_EQ(PaletteTokens::value(ColorToken::stroke), PaletteTokens::value(ColorToken::line));
    // These tokens hold the same colour for light and dark, so they stay put when the appearance
    // switches.
    for (ColorToken token : {ColorToken::brandFill, ColorToken::copper, ColorToken::toastSurface,
                             ColorToken::toastAction, ColorToken::sunshineMoment, ColorToken::destructiveFill,
                             ColorToken::destructiveLabel}) {
        EXPECT_EQ(PaletteTokens::value(token).light, PaletteTokens::value(token).dark)
            << toString(token).toStdString();
    }
    // An ink pairs a text colour with its fill, in that order, and has no separate dark value
    // here.
    EXPECT_EQ(PaletteTokens::ink(InkToken::pillOk), (InkColors{rgb("#14663F"), rgb("#E3F4EA")}));
    EXPECT_EQ(PaletteTokens::ink(InkToken::pillWarn), (InkColors{rgb("#7A4B00"), rgb("#FFF1CC")}));
    EXPECT_EQ(PaletteTokens::ink(InkToken::pillBad), (InkColors{rgb("#9E1450"), rgb("#FFE0EA")}));
    EXPECT_EQ(PaletteTokens::ink(InkToken::pillInfo), (InkColors{rgb("#123A6B"), rgb("#E7F0FB")}));
    // The order matters as much as the members: QML picks series colours by index, so moving an
    // entry recolours whatever uses it.
    const QList<ColorToken> series{ColorToken::blue,  ColorToken::teal,  ColorToken::purple, ColorToken::orange,
                                   ColorToken::pink,  ColorToken::green, ColorToken::indigo, ColorToken::yellow};
    EXPECT_EQ(PaletteTokens::series(), series);
}

TEST(PaletteTest, AppearanceDecision)
{
    using S = std::optional<QString>;
    // The fields stand in order of precedence: variable, then setting, then the lightness of the
    // desktop from 0 to 255.
    struct Case {
        S variable;
        S setting;
        int lightness;
        Appearance expected;
    };
    // The boundary lies at 128, which is still light, while 127 is dark. Words are trimmed and
    // matched without regard to case, so " Light " wins over both a dark setting and a lightness
    // of 30. An empty variable counts as no answer and lets the setting decide.
    const Case cases[] = {
        {std::nullopt, std::nullopt, 240, Appearance::light},
        {std::nullopt, std::nullopt, 30, Appearance::dark},
        {std::nullopt, std::nullopt, 128, Appearance::light},
        {std::nullopt, std::nullopt, 127, Appearance::dark},
        {QStringLiteral("dark"), std::nullopt, 240, Appearance::dark},
        {QStringLiteral(" Light "), QStringLiteral("dark"), 30, Appearance::light},
        {std::nullopt, QStringLiteral("DARK"), 240, Appearance::dark},
        // Words that name neither appearance defer to the next source.
        {QStringLiteral("high-contrast"), QStringLiteral("system"), 240, Appearance::light},
        {QStringLiteral(""), QStringLiteral("dark"), 240, Appearance::dark},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppearanceSource::decide(c.variable, c.setting, c.lightness), c.expected)
            << c.variable.value_or("-").toStdString() << " " << c.setting.value_or("-").toStdString();
}

// With neither variable nor setting, a dark desktop palette means dark, and
// a change of the desktop's palette is followed while the program runs.
TEST(PaletteTest, FollowsTheDesktopPalette)
{
    // With a null value the variable is to be absent for this test, so that one set in the
    // developer's shell cannot outrank the palette.
    TestEnvironment::ScopedEnv variable(AppearanceSource::kVariable, nullptr);
    // Drops an appearance forced earlier in the process, which would hide the palette.
    AppearanceSource::instance().force(std::nullopt);
    const QPalette original = QGuiApplication::palette();
    QPalette dark = original;
    // This grey has a lightness of 30, well below the boundary of 128; the 0xEF used for light has
    // 239.
    dark.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    QGuiApplication::setPalette(dark);
    EXPECT_TRUE(AppearanceSource::instance().isDark());
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    // The second change starts from a dark palette, so it shows that a switch back is followed as
    // well.
    QGuiApplication::setPalette(light);
    EXPECT_FALSE(AppearanceSource::instance().isDark());
    QGuiApplication::setPalette(original);
    {
        TestEnvironment::ScopedEnv forced(AppearanceSource::kVariable, "dark");
        // Changing an environment variable sends no notification, so the source has to be told to
        // read it again.
        AppearanceSource::instance().refresh();
        EXPECT_TRUE(AppearanceSource::instance().isDark());
    }
    // Comes after the inner scope has ended, so the source does not go on holding the dark answer
    // read inside it.
    AppearanceSource::instance().refresh();
}

// The appearance setting, Reduce Motion, Increase Contrast and the desktop's
// accent are followed while the program runs, not read once.
TEST(PaletteTest, SettingsAndTheDesktopAreFollowedWhileRunning)
{
    // All three variables are cleared, because otherwise the stored settings written below might
    // not decide the outcome.
    TestEnvironment::ScopedEnv variable(AppearanceSource::kVariable, nullptr);
    TestEnvironment::ScopedEnv motion(AccessibilityPreferences::kReduceMotionVariable, nullptr);
    TestEnvironment::ScopedEnv contrast(AccessibilityPreferences::kIncreaseContrastVariable, nullptr);
    AppearanceSource::instance().force(std::nullopt);
    const QPalette original = QGuiApplication::palette();
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
    // An explicit highlight makes the expected accent independent of the desktop theme that runs
    // the test.
    light.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xE4));
    QGuiApplication::setPalette(light);

    QmlHarness harness;
    // Each property binds to one followed value, so reading the item later shows whether its
    // binding was re-evaluated; the item is loaded only once.
    ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.Design as D\n"
                                 "Rectangle { objectName: 'r'; width: 10; height: 10; color: D.Palette.card\n"
                                 "  property bool animates: D.MotionGate.animates\n"
                                 "  property bool contrast: D.Palette.increaseContrast\n"
                                 "  property color systemAccent: D.Palette.systemAccent }"))
        << harness.warnings().join('\n').toStdString();
    // Starting values for all four bindings; without them the changes below would prove nothing.
    EXPECT_EQ(harness.property("r", "color").value<QColor>(), rgb("#FFFFFF", 0.92));
    EXPECT_TRUE(harness.property("r", "animates").toBool());
    EXPECT_FALSE(harness.property("r", "contrast").toBool());
    EXPECT_EQ(harness.property("r", "systemAccent").value<QColor>(), QColor(0x35, 0x84, 0xE4));

    Preferences settings;
    settings.setValue(QString::fromLatin1(AppearanceSource::kSettingKey), QStringLiteral("dark"));
    settings.setBool(QString::fromLatin1(AccessibilityPreferences::kReduceMotionKey), true);
    settings.setBool(QString::fromLatin1(AccessibilityPreferences::kIncreaseContrastKey), true);
    // No event loop runs between the writes and these reads: a setting written on this thread
    // takes effect at once, in C++ and in the bindings.
    EXPECT_TRUE(AppearanceSource::instance().isDark());
    EXPECT_EQ(harness.property("r", "color").value<QColor>(), rgb("#2C2336"));
    EXPECT_FALSE(harness.property("r", "animates").toBool());
    EXPECT_TRUE(harness.property("r", "contrast").toBool());

    // A setting written on another thread arrives through the event loop.
    QThread* writer = QThread::create([] {
        // The lambda makes its own Preferences object, so the one on the main thread is not used
        // across threads.
        Preferences().setValue(QString::fromLatin1(AppearanceSource::kSettingKey), QStringLiteral("light"));
    });
    writer->start();
    // The thread must have finished before it is deleted; destroying a running QThread aborts the
    // program. Waiting also ensures that the write is done before the events are handled.
    writer->wait();
    delete writer;
    // Gives the main thread's event loop time to deliver the change; before that the old value may
    // still be in force.
    harness.settle(20);
    EXPECT_FALSE(AppearanceSource::instance().isDark());

    // Copied from the light palette, so the highlight is the only difference and the accent alone
    // has to change.
    QPalette accent = light;
    accent.setColor(QPalette::Highlight, QColor(0xE6, 0x61, 0x00));
    QGuiApplication::setPalette(accent);
    EXPECT_EQ(harness.property("r", "systemAccent").value<QColor>(), QColor(0xE6, 0x61, 0x00));

    // Removing the keys, not writing defaults, returns each choice to its next source and leaves
    // no stored value for later tests.
    settings.remove(QString::fromLatin1(AppearanceSource::kSettingKey));
    settings.remove(QString::fromLatin1(AccessibilityPreferences::kReduceMotionKey));
    settings.remove(QString::fromLatin1(AccessibilityPreferences::kIncreaseContrastKey));
    QGuiApplication::setPalette(original);
    // Removal is followed like a write: both bindings are back at their starting values.
    EXPECT_TRUE(harness.property("r", "animates").toBool());
    EXPECT_FALSE(harness.property("r", "contrast").toBool());
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

// QML reads the tokens through the qualified import; bindings follow a change
// of appearance without reloading.
TEST(PaletteTest, QmlBindingsFollowTheAppearance)
{
    // Forcing the appearance fixes the starting point, whatever the variable, setting or desktop
    // says.
    AppearanceSource::instance().force(Appearance::light);
    QmlHarness harness;
    // Covers four ways of reaching a colour: a direct property, a field of an ink, a lookup by
    // token name and an index into the series.
    ASSERT_TRUE(harness.loadText("import QtQuick\nimport Larkspan.Design as D\n"
                                 "Rectangle { objectName: 'r'; width: 10; height: 10; color: D.Palette.card\n"
                                 "  property color ok: D.Palette.pillOk.fill\n"
                                 "  property color byName: D.Palette.tokens['accent']\n"
                                 "  property color third: D.Palette.series[2]\n"
                                 "  property bool dark: D.Palette.dark }"))
        << harness.warnings().join('\n').toStdString();
    EXPECT_EQ(harness.property("r", "color").value<QColor>(), rgb("#FFFFFF", 0.92));
    EXPECT_EQ(harness.property("r", "ok").value<QColor>(), rgb("#E3F4EA"));
    EXPECT_EQ(harness.property("r", "byName").value<QColor>(), rgb("#C2185B"));
    // Index 2 counts from zero, so this is purple, the third entry of the series.
    EXPECT_EQ(harness.property("r", "third").value<QColor>(), rgb("#A645D8"));
    AppearanceSource::instance().force(Appearance::dark);
    // The item has not been reloaded since light was forced, so the dark values can only come from
    // its bindings.
    EXPECT_EQ(harness.property("r", "color").value<QColor>(), rgb("#2C2336"));
    EXPECT_EQ(harness.property("r", "byName").value<QColor>(), rgb("#FF7AA8"));
    EXPECT_TRUE(harness.property("r", "dark").toBool());
    // Clears the force before the end, so later tests see the real sources again.
    AppearanceSource::instance().force(std::nullopt);
    EXPECT_TRUE(harness.warnings().isEmpty()) << harness.warnings().join('\n').toStdString();
}

} // namespace
