#pragma once

#include "design/ColorToken.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The colours the shared components choose by a word: a pill's tone, a
// banner's kind, the proceed button's tint, the sheet's scrim. Unknown words
// take the plain choice (neutral, info, standard).
namespace ToneColors {

QColor pillText(const QString& tone, Appearance appearance);
QColor pillFill(const QString& tone, Appearance appearance);

// The banner's colour for its symbol; its fill and border are that colour
// at 12 % and 24 %.
QColor bannerColor(const QString& kind, Appearance appearance);
QColor bannerFill(const QString& kind, Appearance appearance);
QColor bannerBorder(const QString& kind, Appearance appearance);
QString bannerSymbol(const QString& kind);

// The confirmation's proceed label: the text colour, the destructive red, or
// the Empty Trash red that also follows the contrast setting.
QColor proceedColor(const QString& tint, Appearance appearance, bool increaseContrast);

// What lies between a sheet and the window it covers, and the sheet's shadow.
QColor sheetScrim(Appearance appearance);
QColor sheetShadow(Appearance appearance);

} // namespace ToneColors

// The same choices for QML. The appearance is an argument, so a binding
// follows it: `D.Tones.pillFill(tone, D.Palette.dark)`.
class Tones : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Tones(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QColor pillText(const QString& tone, bool dark) const;
    Q_INVOKABLE QColor pillFill(const QString& tone, bool dark) const;
    Q_INVOKABLE QColor bannerColor(const QString& kind, bool dark) const;
    Q_INVOKABLE QColor bannerFill(const QString& kind, bool dark) const;
    Q_INVOKABLE QColor bannerBorder(const QString& kind, bool dark) const;
    Q_INVOKABLE QString bannerSymbol(const QString& kind) const { return ToneColors::bannerSymbol(kind); }
    Q_INVOKABLE QColor proceedColor(const QString& tint, bool dark, bool increaseContrast) const;
    Q_INVOKABLE QColor sheetScrim(bool dark) const;
    Q_INVOKABLE QColor sheetShadow(bool dark) const;
    // The colour at this opacity (the probe's pulsing ring).
    Q_INVOKABLE QColor faded(const QColor& color, double opacity) const;
    // A single-value bar's filled share: below 0 gives 0, above 1 gives 1.
    Q_INVOKABLE double barFraction(double value) const;
};
