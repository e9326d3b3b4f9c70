/*
 * Keeps the health colours in one table of token, name and colour pair, and answers lookups by
 * token or by name from it. The QML object stores no colour itself: its getters resolve through
 * the table with the appearance AppearanceSource reports at that moment. Its changed signal is
 * AppearanceSource's passed on, which makes QML bindings read the getters again.
 */
#include "health/HealthPalette.h"

#include "design/AppearanceSource.h"

#include <QHash>

namespace {

DynamicColor both(QRgb rgb)
{
    // fromRgb ignores the alpha byte, so six-digit values such as 0x2A1238 come out opaque.
    return {QColor::fromRgb(rgb), QColor::fromRgb(rgb)};
}

struct Entry {
    HealthColor token;
    const char* name;
    DynamicColor value;
};

const QList<Entry>& entries()
{
    // Built on the first call and kept for the process, so the references value() returns stay
    // valid.
    static const QList<Entry> table{
        {HealthColor::healthy, "healthy", {QColor::fromRgb(0x14663F), QColor::fromRgb(0x30D158)}},
        {HealthColor::attention, "attention", {QColor::fromRgb(0xC62828), QColor::fromRgb(0xFF4D3A)}},
        {HealthColor::wellBackground, "wellBackground", both(0x2A1238)},
        {HealthColor::wellText, "wellText", both(0xFFF6EC)},
        {HealthColor::wellTrack, "wellTrack", both(0x442F50)},
        {HealthColor::wellCritical, "wellCritical", both(0xFF3D81)},
        {HealthColor::lowZoneFill, "lowZoneFill", both(0x4A2E39)},
    };
    return table;
}

} // namespace

QString toString(HealthColor color)
{
    for (const Entry& entry : entries()) {
        if (entry.token == color)
            return QString::fromLatin1(entry.name);
    }
    return {};
}

std::optional<HealthColor> healthColorFromString(const QString& name)
{
    for (const Entry& entry : entries()) {
        if (name == QLatin1String(entry.name))
            return entry.token;
    }
    return std::nullopt;
}

namespace HealthColors {

const DynamicColor& value(HealthColor color)
{
    for (const Entry& entry : entries()) {
        if (entry.token == color)
            return entry.value;
    }
    // A token without a row gets the first row, healthy; the table must therefore never be empty.
    return entries().front().value;
}

QColor named(const QString& name, Appearance appearance)
{
    if (const auto health = healthColorFromString(name))
        return resolve(*health, appearance);
    return PaletteTokens::resolve(colorTokenFromString(name).value_or(ColorToken::track), appearance);
}

} // namespace HealthColors

HealthPalette::HealthPalette(QObject* parent) : QObject(parent)
{
    connect(&AppearanceSource::instance(), &AppearanceSource::changed, this, &HealthPalette::changed);
}

bool HealthPalette::dark() const
{
    return AppearanceSource::instance().isDark();
}

QColor HealthPalette::lowZoneArc() const
{
    QColor sunshine = PaletteTokens::resolve(ColorToken::sunshineMoment, AppearanceSource::instance().appearance());
    // Changes only this local copy; the design's sunshine token keeps its own alpha.
    sunshine.setAlphaF(0.55);
    return sunshine;
}

QColor HealthPalette::named(const QString& name, bool dark) const
{
    return HealthColors::named(name, dark ? Appearance::dark : Appearance::light);
}

QColor HealthPalette::color(HealthColor token) const
{
    return HealthColors::resolve(token, AppearanceSource::instance().appearance());
}
