#pragma once

#include "design/ColorToken.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The colours of drive health beside the design's: the good and bad health
// words, and the five fixed colours of a volume well.
enum class HealthColor { healthy, attention, wellBackground, wellText, wellTrack, wellCritical, lowZoneFill };

QString toString(HealthColor color);
std::optional<HealthColor> healthColorFromString(const QString& name);

namespace HealthColors {

const DynamicColor& value(HealthColor color);
inline QColor resolve(HealthColor color, Appearance appearance) { return value(color).resolve(appearance); }

// A colour by token name, this folder's first, then the design's; an unknown
// name gives the design's track colour.
QColor named(const QString& name, Appearance appearance);

} // namespace HealthColors

// The same colours for QML (`HealthPalette.healthy`), following the
// appearance; `named` resolves the token names the view models hand out.
class HealthPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor healthy READ healthy NOTIFY changed)
    Q_PROPERTY(QColor attention READ attention NOTIFY changed)
    Q_PROPERTY(QColor wellBackground READ wellBackground NOTIFY changed)
    Q_PROPERTY(QColor wellText READ wellText NOTIFY changed)
    Q_PROPERTY(QColor wellTrack READ wellTrack NOTIFY changed)
    Q_PROPERTY(QColor wellCritical READ wellCritical NOTIFY changed)
    Q_PROPERTY(QColor lowZoneFill READ lowZoneFill NOTIFY changed)
    // The gauge's low zone: the design's sunshine at 55 %.
    Q_PROPERTY(QColor lowZoneArc READ lowZoneArc NOTIFY changed)
    // Bumped with every change of appearance, so `named(...)` bindings that
    // read it follow.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    explicit HealthPalette(QObject* parent = nullptr);

    QColor healthy() const { return color(HealthColor::healthy); }
    QColor attention() const { return color(HealthColor::attention); }
    QColor wellBackground() const { return color(HealthColor::wellBackground); }
    QColor wellText() const { return color(HealthColor::wellText); }
    QColor wellTrack() const { return color(HealthColor::wellTrack); }
    QColor wellCritical() const { return color(HealthColor::wellCritical); }
    QColor lowZoneFill() const { return color(HealthColor::lowZoneFill); }
    QColor lowZoneArc() const;
    bool dark() const;

    // `HealthPalette.named(token, HealthPalette.dark)`: the appearance is an
    // argument so the binding follows it.
    Q_INVOKABLE QColor named(const QString& name, bool dark) const;

Q_SIGNALS:
    void changed();

private:
    QColor color(HealthColor token) const;
};
