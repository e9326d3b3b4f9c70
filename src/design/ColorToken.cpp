/*
 * Maps each ColorToken to its name and its light and dark colours, and serves the small fixed
 * tables beside it. kNames drives both directions of the name lookup and also the list that all()
 * returns, while buildValues() supplies the colours behind value(). The two are separate tables
 * keyed by the same enum, so a new token needs an entry in both. The lists and colours are built
 * on first use, kept in function-local statics and handed out by const reference, so callers share
 * one copy.
 */
#include "design/ColorToken.h"

#include <QHash>

#include <array>

namespace {

// The opacity replaces any alpha the colour had after parsing, so the default of 1.0 always gives
// an opaque colour. For example, hex("#FFFFFF", 0.92) is white at 92 percent opacity.
QColor hex(const char* code, qreal opacity = 1.0)
{
    QColor color = QColor::fromString(QLatin1String(code));
    color.setAlphaF(float(opacity));
    return color;
}

DynamicColor dynamic(QColor light, QColor dark)
{
    return {std::move(light), std::move(dark)};
}

// Stores the colour in both slots, so resolve() gives the same answer for either appearance and
// callers need no special case for fixed colours.
DynamicColor fixed(const QColor& color)
{
    return {color, color};
}

// One row of the name table. The name points to a string literal, so the row owns nothing and can
// be constexpr.
struct Entry {
    ColorToken token;
    const char* name;
};

// The array size is deduced from the rows, so a forgotten token causes no compile error:
// toString() would return an empty string for it and all() would leave it out. Keep the rows in
// enum order, because all() copies this order and promises declaration order to its callers.
constexpr std::array kNames{
    Entry{ColorToken::accent, "accent"},
    Entry{ColorToken::blue, "blue"},
    Entry{ColorToken::green, "green"},
    Entry{ColorToken::teal, "teal"},
    Entry{ColorToken::orange, "orange"},
    Entry{ColorToken::red, "red"},
    Entry{ColorToken::purple, "purple"},
    Entry{ColorToken::pink, "pink"},
    Entry{ColorToken::yellow, "yellow"},
    Entry{ColorToken::indigo, "indigo"},
    Entry{ColorToken::plum, "plum"},
    Entry{ColorToken::card, "card"},
    Entry{ColorToken::cardSubtle, "cardSubtle"},
    Entry{ColorToken::panel, "panel"},
    Entry{ColorToken::line, "line"},
    Entry{ColorToken::stroke, "stroke"},
    Entry{ColorToken::strokeFaint, "strokeFaint"},
    Entry{ColorToken::track, "track"},
    Entry{ColorToken::hover, "hover"},
    Entry{ColorToken::windowBG, "windowBG"},
    Entry{ColorToken::sidebarBG, "sidebarBG"},
    Entry{ColorToken::sideText, "sideText"},
    Entry{ColorToken::sideText2, "sideText2"},
    Entry{ColorToken::chipFill, "chipFill"},
    Entry{ColorToken::text, "text"},
    Entry{ColorToken::textSecond, "textSecond"},
    Entry{ColorToken::textTertiary, "textTertiary"},
    Entry{ColorToken::primaryFill, "primaryFill"},
    Entry{ColorToken::primaryLabel, "primaryLabel"},
    Entry{ColorToken::primaryPressed, "primaryPressed"},
    Entry{ColorToken::primaryDisabledFill, "primaryDisabledFill"},
    Entry{ColorToken::primaryDisabledLabel, "primaryDisabledLabel"},
    Entry{ColorToken::primaryDisabledBorder, "primaryDisabledBorder"},
    Entry{ColorToken::brandFill, "brandFill"},
    Entry{ColorToken::copper, "copper"},
    Entry{ColorToken::toastSurface, "toastSurface"},
    Entry{ColorToken::toastAction, "toastAction"},
    Entry{ColorToken::sunshineMoment, "sunshineMoment"},
    Entry{ColorToken::destructiveFill, "destructiveFill"},
    Entry{ColorToken::destructiveLabel, "destructiveLabel"},
};

// Every enumerator needs an assignment here, since value() dereferences its lookup without
// checking that the token was found.
QHash<ColorToken, DynamicColor> buildValues()
{
    QHash<ColorToken, DynamicColor> v;
    v[ColorToken::accent] = dynamic(hex("#C2185B"), hex("#FF7AA8"));
    v[ColorToken::blue] = dynamic(hex("#007AFF"), hex("#0A84FF"));
    v[ColorToken::green] = dynamic(hex("#28C840"), hex("#30D158"));
    v[ColorToken::teal] = dynamic(hex("#00A9C4"), hex("#40C8E0"));
    v[ColorToken::orange] = dynamic(hex("#7A4B00"), hex("#FF9F0A"));
    v[ColorToken::red] = dynamic(hex("#FF3B30"), hex("#FF453A"));
    v[ColorToken::purple] = dynamic(hex("#A645D8"), hex("#BF5AF2"));
    v[ColorToken::pink] = dynamic(hex("#F04A6A"), hex("#FF6482"));
    v[ColorToken::yellow] = dynamic(hex("#E0B400"), hex("#FFD60A"));
    v[ColorToken::indigo] = dynamic(hex("#5E5CE6"), hex("#7D7BFF"));
    v[ColorToken::plum] = dynamic(hex("#2A1238"), hex("#120C17"));
    v[ColorToken::card] = dynamic(hex("#FFFFFF", 0.92), hex("#2C2336"));
    // Black at 2.2 percent darkens a light surface slightly, and white at 2.8 percent lightens a
    // dark one. Such translucent tokens have no final colour of their own: what shows depends on
    // the surface they are drawn over.
    v[ColorToken::cardSubtle] = dynamic(hex("#000000", 0.022), hex("#FFFFFF", 0.028));
    // A side panel beside a table: a shade off the window in either appearance.
    v[ColorToken::panel] = dynamic(hex("#F6F1ED"), hex("#251D2E"));
    v[ColorToken::line] = dynamic(hex("#E8DFD8"), hex("#352B3D"));
    // The stroke is the line, not a copy of its values.
    v[ColorToken::stroke] = v[ColorToken::line];
    // Like cardSubtle, strokeFaint, track and hover are overlays, black in light and white in
    // dark, so one token works on several backgrounds.
    v[ColorToken::strokeFaint] = dynamic(hex("#000000", 0.055), hex("#FFFFFF", 0.05));
    v[ColorToken::track] = dynamic(hex("#000000", 0.075), hex("#FFFFFF", 0.09));
    v[ColorToken::hover] = dynamic(hex("#000000", 0.06), hex("#FFFFFF", 0.09));
    v[ColorToken::windowBG] = dynamic(hex("#FBF8F5"), hex("#1A1320"));
    v[ColorToken::sidebarBG] = dynamic(hex("#F1ECE8"), hex("#221A29"));
    v[ColorToken::sideText] = dynamic(hex("#2A1238"), hex("#F3ECF5"));
    v[ColorToken::sideText2] = dynamic(hex("#4A3A54"), hex("#D8CCDD"));
    v[ColorToken::chipFill] = dynamic(hex("#2A1238", 0.08), hex("#FFF6EC", 0.1));
    v[ColorToken::text] = dynamic(hex("#2A1238"), hex("#FFF6EC"));
    v[ColorToken::textSecond] = dynamic(hex("#6B5A73"), hex("#C3B4C9"));
    v[ColorToken::textTertiary] = dynamic(hex("#76667F"), hex("#9A8A9F"));
    // Fill and label swap their two colours between appearances: dark fill with a light label in
    // light, light fill with a dark label in dark. Change them as a pair to keep the contrast.
    v[ColorToken::primaryFill] = dynamic(hex("#2A1238"), hex("#FFF6EC"));
    v[ColorToken::primaryLabel] = dynamic(hex("#FFF6EC"), hex("#2A1238"));
    v[ColorToken::primaryPressed] = dynamic(hex("#3E2152"), hex("#EADFD3"));
    v[ColorToken::primaryDisabledFill] = dynamic(hex("#E8DFD8"), hex("#352B3D"));
    v[ColorToken::primaryDisabledLabel] = dynamic(hex("#6B5A73"), hex("#C3B4C9"));
    v[ColorToken::primaryDisabledBorder] = dynamic(hex("#CCC5CC"), hex("#52475B"));
    v[ColorToken::brandFill] = fixed(hex("#FF3D81"));
    v[ColorToken::copper] = fixed(hex("#C98A52"));
    v[ColorToken::toastSurface] = fixed(hex("#2A1238"));
    v[ColorToken::toastAction] = fixed(hex("#FF7AA8"));
    v[ColorToken::sunshineMoment] = fixed(hex("#FFC93C"));
    v[ColorToken::destructiveFill] = fixed(hex("#C62828"));
    v[ColorToken::destructiveLabel] = fixed(QColor(Qt::white));
    return v;
}

} // namespace

// Scans the table from the top. A value with no row, such as an integer cast to the enum, gives an
// empty string.
QString toString(ColorToken token)
{
    for (const Entry& e : kNames) {
        if (e.token == token)
            return QString::fromLatin1(e.name);
    }
    return {};
}

// The inverse of toString(). The match is exact and case-sensitive: "cardSubtle" is found, while
// "CardSubtle" or an empty name gives nullopt.
std::optional<ColorToken> colorTokenFromString(const QString& name)
{
    for (const Entry& e : kNames) {
        if (name == QLatin1String(e.name))
            return e.token;
    }
    return std::nullopt;
}

namespace PaletteTokens {

const QList<ColorToken>& all()
{
    // The lambda runs once, on the first call; later calls return the same list.
    static const QList<ColorToken> tokens = [] {
        QList<ColorToken> list;
        for (const Entry& e : kNames)
            list.append(e.token);
        return list;
    }();
    return tokens;
}

const DynamicColor& value(ColorToken token)
{
    // The hash is const once built, so the returned reference stays valid while the static lives
    // and can be held by callers.
    static const QHash<ColorToken, DynamicColor> values = buildValues();
    return *values.find(token);
}

const InkColors& ink(InkToken token)
{
    // Indexed by the enumerator's number, so the rows must follow the order of InkToken. For
    // example, pillBad is 2 and picks the third row, #9E1450 text on #FFE0EA. A new or moved
    // enumerator needs the same change here, along with the array size.
    static const std::array<InkColors, 4> inks{
        InkColors{hex("#14663F"), hex("#E3F4EA")},
        InkColors{hex("#7A4B00"), hex("#FFF1CC")},
        InkColors{hex("#9E1450"), hex("#FFE0EA")},
        InkColors{hex("#123A6B"), hex("#E7F0FB")},
    };
    return inks[std::size_t(token)];
}

const QList<ColorToken>& series()
{
    // The order is part of the contract, because callers pick a colour by index: index 0 is blue
    // and index 5 is green. There are eight entries and no wrapping here, so a caller with more
    // series must wrap the index itself.
    static const QList<ColorToken> tokens{ColorToken::blue,   ColorToken::teal,  ColorToken::purple,
                                          ColorToken::orange, ColorToken::pink,  ColorToken::green,
                                          ColorToken::indigo, ColorToken::yellow};
    return tokens;
}

} // namespace PaletteTokens
