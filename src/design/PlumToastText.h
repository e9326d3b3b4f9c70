#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The line of a result toast: the reclaimed amount before the word
// "reclaimed" ("1.2 GB reclaimed") is set apart in the sunshine colour.
class PlumToastText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    struct Range {
        qsizetype start = 0;
        qsizetype length = 0;
        bool operator==(const Range&) const = default;
    };

    explicit PlumToastText(QObject* parent = nullptr) : QObject(parent) {}

    // The figure to emphasise: the first size figure before the first
    // "reclaimed" (any case); none when either is missing.
    static std::optional<Range> reclaimedFigure(const QString& text);

    // The text as Qt's styled text, escaped, the figure coloured when `bolt`.
    static QString styled(const QString& text, bool bolt, const QColor& figureColor);

    // For QML: {start, length} or null; the styled line in the sunshine colour.
    Q_INVOKABLE QVariant figure(const QString& text) const;
    Q_INVOKABLE QString styledLine(const QString& text, bool bolt) const;
};
