#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The two appearances the program draws in.
enum class Appearance { light, dark };

// A colour with one value per appearance. Fixed colours carry the same value
// twice, so every token resolves the same way.
struct DynamicColor {
    QColor light;
    QColor dark;

    QColor resolve(Appearance appearance) const { return appearance == Appearance::dark ? dark : light; }
    bool operator==(const DynamicColor&) const = default;
};

// The foreground and background of a pill (`D.Palette.pillOk.text`).
struct InkColors {
    Q_GADGET
    QML_VALUE_TYPE(ink)
    Q_PROPERTY(QColor text MEMBER text)
    Q_PROPERTY(QColor fill MEMBER fill)

public:
    QColor text;
    QColor fill;
    bool operator==(const InkColors&) const = default;
};

// Every colour token of the design, in the order of the token tables.
enum class ColorToken {
    accent, blue, green, teal, orange, red, purple, pink, yellow, indigo, plum,
    card, cardSubtle, panel, line, stroke, strokeFaint, track, hover, windowBG, sidebarBG,
    sideText, sideText2, chipFill, text, textSecond, textTertiary,
    primaryFill, primaryLabel, primaryPressed, primaryDisabledFill, primaryDisabledLabel,
    primaryDisabledBorder,
    brandFill, copper, toastSurface, toastAction, sunshineMoment, destructiveFill, destructiveLabel,
};

enum class InkToken { pillOk, pillWarn, pillBad, pillInfo };

QString toString(ColorToken token);
std::optional<ColorToken> colorTokenFromString(const QString& name);

namespace PaletteTokens {

// Every colour token, in declaration order.
const QList<ColorToken>& all();

// The token's light and dark values, built once and shared.
const DynamicColor& value(ColorToken token);
inline QColor resolve(ColorToken token, Appearance appearance) { return value(token).resolve(appearance); }

const InkColors& ink(InkToken token);

// The chart and map series, by index: blue, teal, purple, orange, pink,
// green, indigo, yellow.
const QList<ColorToken>& series();

} // namespace PaletteTokens
