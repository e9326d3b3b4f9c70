/*
 * Answers every colour query from the shared AppearanceSource at the time of the call and stores
 * no colour itself, so a change of the source only needs passing on as changed().
 */
#include "design/Palette.h"

#include "design/AppearanceSource.h"

Palette::Palette(QObject* parent) : QObject(parent)
{
    connect(&AppearanceSource::instance(), &AppearanceSource::changed, this, &Palette::changed);
}

bool Palette::dark() const
{
    return AppearanceSource::instance().isDark();
}

bool Palette::increaseContrast() const
{
    return AppearanceSource::instance().increaseContrast();
}

QColor Palette::color(ColorToken token) const
{
    return PaletteTokens::resolve(token, AppearanceSource::instance().appearance());
}

QColor Palette::systemAccent() const
{
    return AppearanceSource::instance().systemAccent();
}

QVariantList Palette::series() const
{
    QVariantList list;
    for (ColorToken token : PaletteTokens::series())
        list.append(color(token));
    return list;
}

QVariantMap Palette::tokens() const
{
    QVariantMap map;
    // Keys are the names toString() gives, values the colours for the current appearance.
    for (ColorToken token : PaletteTokens::all())
        map.insert(toString(token), color(token));
    return map;
}

QColor Palette::named(const QString& name) const
{
    // The optional is empty for an unknown name.
    return color(colorTokenFromString(name).value_or(ColorToken::track));
}
