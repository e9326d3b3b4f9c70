/*
 * Builds the fonts of the design. `font` maps a token to a size and weight and hands them to
 * `system` or `mono`, which both convert the size with `toFontPoints`. The families are requested
 * by name, so `loadBundled` should run before text is drawn if the system does not have them
 * installed.
 */
#include "design/FontTokens.h"

#include "design/SymbolTable.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

namespace FontTokens {

QString systemFamily()
{
    return QStringLiteral("Lato");
}

QString monoFamily()
{
    return QStringLiteral("JetBrains Mono");
}

QStringList fontFiles()
{
    const QString lato = QStringLiteral("/usr/share/fonts/truetype/lato/Lato-%1.ttf");
    return {
        lato.arg(QStringLiteral("Light")),
        lato.arg(QStringLiteral("Regular")),
        lato.arg(QStringLiteral("Medium")),
        lato.arg(QStringLiteral("Semibold")),
        lato.arg(QStringLiteral("Bold")),
        QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono/JetBrainsMono-Regular.ttf"),
        SymbolTable::fontFile(),
    };
}

bool loadBundled()
{
    // The static runs the loading once and keeps its result; files that appear later are not
    // picked up by another call.
    static const bool loaded = [] {
        bool all = true;
        for (const QString& file : fontFiles()) {
            // A missing or rejected file (a negative id) clears the result, but the loop goes on,
            // so the remaining fonts are still registered.
            if (!QFile::exists(file) || QFontDatabase::addApplicationFont(file) < 0)
                all = false;
        }
        return all;
    }();
    return loaded;
}

qreal toFontPoints(qreal designPoints)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dots per inch, 12.5 design points become 9.375 font points, which Qt draws at 12.5
    // logical pixels. The value 96 also stands in when there is no screen or its figure is not
    // positive.
    return designPoints * 72.0 / (dpi > 0 ? dpi : 96.0);
}

QFont system(qreal points, QFont::Weight weight)
{
    QFont font(systemFamily());
    font.setPointSizeF(toFontPoints(points));
    font.setWeight(weight);
    return font;
}

QFont mono(qreal points)
{
    QFont font(monoFamily());
    // Steers font matching towards a fixed-width family when the named one is not found.
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(toFontPoints(points));
    return font;
}

QFont font(FontToken token)
{
    // Without a default case the compiler can warn about a token that has no entry; the return
    // after the switch covers values outside the enum.
    switch (token) {
    case FontToken::qelCardTitle: return system(12.5, QFont::DemiBold);
    case FontToken::qelBody: return system(12.5, QFont::Normal);
    case FontToken::qelRowTitle: return system(12.5, QFont::Medium);
    case FontToken::qelCaption: return system(11, QFont::Normal);
    case FontToken::qelLabel: return system(10.5, QFont::DemiBold);
    case FontToken::qelMetric: return system(25, QFont::DemiBold);
    case FontToken::qelHero: return system(40, QFont::DemiBold);
    case FontToken::qelMono: return mono(10.5);
    case FontToken::qelMonoBody: return mono(12);
    }
    return system(12.5);
}

} // namespace FontTokens
