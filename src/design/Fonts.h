#pragma once

#include "design/FontTokens.h"

#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

// The font tokens as QML reads them (`D.Fonts.qelCardTitle`), and the system
// and monospaced families at any other size a component names.
class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QFont qelCardTitle READ qelCardTitle CONSTANT)
    Q_PROPERTY(QFont qelBody READ qelBody CONSTANT)
    Q_PROPERTY(QFont qelRowTitle READ qelRowTitle CONSTANT)
    Q_PROPERTY(QFont qelCaption READ qelCaption CONSTANT)
    Q_PROPERTY(QFont qelLabel READ qelLabel CONSTANT)
    Q_PROPERTY(QFont qelMetric READ qelMetric CONSTANT)
    Q_PROPERTY(QFont qelHero READ qelHero CONSTANT)
    Q_PROPERTY(QFont qelMono READ qelMono CONSTANT)
    Q_PROPERTY(QFont qelMonoBody READ qelMonoBody CONSTANT)
    Q_PROPERTY(QString systemFamily READ systemFamily CONSTANT)
    Q_PROPERTY(QString monoFamily READ monoFamily CONSTANT)

public:
    explicit Fonts(QObject* parent = nullptr);

    QFont qelCardTitle() const { return FontTokens::font(FontToken::qelCardTitle); }
    QFont qelBody() const { return FontTokens::font(FontToken::qelBody); }
    QFont qelRowTitle() const { return FontTokens::font(FontToken::qelRowTitle); }
    QFont qelCaption() const { return FontTokens::font(FontToken::qelCaption); }
    QFont qelLabel() const { return FontTokens::font(FontToken::qelLabel); }
    QFont qelMetric() const { return FontTokens::font(FontToken::qelMetric); }
    QFont qelHero() const { return FontTokens::font(FontToken::qelHero); }
    QFont qelMono() const { return FontTokens::font(FontToken::qelMono); }
    QFont qelMonoBody() const { return FontTokens::font(FontToken::qelMonoBody); }
    QString systemFamily() const { return FontTokens::systemFamily(); }
    QString monoFamily() const { return FontTokens::monoFamily(); }

    // `weight` is a Qt weight (Font.Medium, Font.DemiBold ...); `tracking`
    // is extra letter spacing in design points.
    Q_INVOKABLE QFont system(qreal points, int weight = QFont::Normal, qreal tracking = 0) const;
    Q_INVOKABLE QFont mono(qreal points) const;
    // The distance from one line of a wrapped text to the next in this font:
    // its own line height, leading included (Qt's text lays lines without it).
    Q_INVOKABLE qreal lineSpacing(const QFont& font) const;
};
