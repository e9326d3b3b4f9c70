/*
 * Chooses the colours and symbols for pills, banners, proceed buttons and sheets from a name and
 * an appearance. The ToneColors functions hold the choices and keep no state; the Tones methods at
 * the end wrap them for callers that have a dark flag, which of() converts. Unrecognised names are
 * not errors: each lookup falls through to a default.
 */
#include "design/ToneColors.h"

#include "design/BarGeometry.h"
#include "design/PillTone.h"
#include "design/TrashEmptyColor.h"

namespace {

Appearance of(bool dark)
{
    return dark ? Appearance::dark : Appearance::light;
}

// Replaces the alpha instead of scaling it: a colour at 0.5 given 0.12 ends at 0.12. The colour is
// taken by value, so the caller's copy is unchanged.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

} // namespace

namespace ToneColors {

QColor pillText(const QString& tone, Appearance appearance)
{
    // An unknown tone becomes neutral, which breaks out to the return after the switch. With no
    // default label, compilers can warn when a new PillTone is left unhandled.
    switch (pillToneFromString(tone).value_or(PillTone::neutral)) {
    case PillTone::ok:
        // The four status inks are looked up without the appearance, so they are the same in light
        // and dark; muted and neutral do depend on it.
        return PaletteTokens::ink(InkToken::pillOk).text;
    case PillTone::warn:
        return PaletteTokens::ink(InkToken::pillWarn).text;
    case PillTone::bad:
        return PaletteTokens::ink(InkToken::pillBad).text;
    case PillTone::info:
        return PaletteTokens::ink(InkToken::pillInfo).text;
    case PillTone::muted:
        return PaletteTokens::resolve(ColorToken::textTertiary, appearance);
    case PillTone::neutral:
        break;
    }
    return PaletteTokens::resolve(ColorToken::textSecond, appearance);
}

QColor pillFill(const QString& tone, Appearance appearance)
{
    switch (pillToneFromString(tone).value_or(PillTone::neutral)) {
    case PillTone::ok:
        return PaletteTokens::ink(InkToken::pillOk).fill;
    case PillTone::warn:
        return PaletteTokens::ink(InkToken::pillWarn).fill;
    case PillTone::bad:
        return PaletteTokens::ink(InkToken::pillBad).fill;
    case PillTone::info:
        return PaletteTokens::ink(InkToken::pillInfo).fill;
    // Muted and neutral share the track fill and differ only in their text colour.
    case PillTone::muted:
    case PillTone::neutral:
        break;
    }
    return PaletteTokens::resolve(ColorToken::track, appearance);
}

// Fill and border both derive from this colour, so a new kind added here reaches them too;
// bannerSymbol tests the kinds separately and must be kept in step.
QColor bannerColor(const QString& kind, Appearance appearance)
{
    if (kind == u"warning")
        return PaletteTokens::resolve(ColorToken::orange, appearance);
    if (kind == u"success")
        return PaletteTokens::resolve(ColorToken::green, appearance);
    return PaletteTokens::resolve(ColorToken::blue, appearance);
}

QColor bannerFill(const QString& kind, Appearance appearance)
{
    return withAlpha(bannerColor(kind, appearance), 0.12);
}

// Twice the opacity of the fill, so the edge stands out in the same hue.
QColor bannerBorder(const QString& kind, Appearance appearance)
{
    return withAlpha(bannerColor(kind, appearance), 0.24);
}

QString bannerSymbol(const QString& kind)
{
    if (kind == u"warning")
        return QStringLiteral("exclamationmark.triangle.fill");
    if (kind == u"success")
        return QStringLiteral("checkmark.shield.fill");
    return QStringLiteral("info.circle.fill");
}

// increaseContrast affects only the trash tint; the other tints ignore it, and an unknown tint
// gets the plain text colour.
QColor proceedColor(const QString& tint, Appearance appearance, bool increaseContrast)
{
    if (tint == u"trash")
        return TrashEmptyColor::color(appearance == Appearance::dark, increaseContrast);
    if (tint == u"destructive")
        return PaletteTokens::resolve(ColorToken::red, appearance);
    return PaletteTokens::resolve(ColorToken::text, appearance);
}

QColor sheetScrim(Appearance appearance)
{
    // Black at a higher opacity in dark mode, 0.4 against 0.22, since dimming shows less on dark
    // content.
    return QColor::fromRgbF(0, 0, 0, appearance == Appearance::dark ? 0.4f : 0.22f);
}

QColor sheetShadow(Appearance appearance)
{
    return QColor::fromRgbF(0, 0, 0, appearance == Appearance::dark ? 0.5f : 0.28f);
}

} // namespace ToneColors

// The flag is an argument, so a QML binding that passes a dark property is evaluated again when
// that property changes.
QColor Tones::pillText(const QString& tone, bool dark) const { return ToneColors::pillText(tone, of(dark)); }
QColor Tones::pillFill(const QString& tone, bool dark) const { return ToneColors::pillFill(tone, of(dark)); }
QColor Tones::bannerColor(const QString& kind, bool dark) const { return ToneColors::bannerColor(kind, of(dark)); }
QColor Tones::bannerFill(const QString& kind, bool dark) const { return ToneColors::bannerFill(kind, of(dark)); }
QColor Tones::bannerBorder(const QString& kind, bool dark) const { return ToneColors::bannerBorder(kind, of(dark)); }
QColor Tones::proceedColor(const QString& tint, bool dark, bool increaseContrast) const
{
    return ToneColors::proceedColor(tint, of(dark), increaseContrast);
}
QColor Tones::sheetScrim(bool dark) const { return ToneColors::sheetScrim(of(dark)); }
QColor Tones::sheetShadow(bool dark) const { return ToneColors::sheetShadow(of(dark)); }
double Tones::barFraction(double value) const { return BarGeometry::filledFraction(value); }
QColor Tones::faded(const QColor& color, double opacity) const { return withAlpha(color, opacity); }
