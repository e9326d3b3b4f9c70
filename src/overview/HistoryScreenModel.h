#pragma once

#include "overview/HistoryStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the History screen shows and does over one store: the tiles, the
// chart, the rows and their texts, recomputed whenever the store publishes.
// The screen makes one for its lifetime; it keeps no state of its own.
class HistoryScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(HistoryStore* store READ store WRITE setStore NOTIFY storeChanged)

    // Each tile: {title, value, unit, tint, caption}.
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY contentChanged)
    Q_PROPERTY(QList<double> freedPerDay READ freedPerDay NOTIFY contentChanged)
    // Each row: {key, symbol, tint, title, detail, status, statusTone, size, time}.
    Q_PROPERTY(QVariantList sessionRows READ sessionRows NOTIFY contentChanged)
    // Each row: {key, pill, tone, path, size, notice, hasNotice, spokenLabel}.
    Q_PROPERTY(QVariantList deletionRows READ deletionRows NOTIFY contentChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels CONSTANT)
    Q_PROPERTY(int filterIndex READ filterIndex NOTIFY filterChanged)

    Q_PROPERTY(QString tileSymbol READ tileSymbol CONSTANT)
    Q_PROPERTY(QString sessionsTitle READ sessionsTitle CONSTANT)
    Q_PROPERTY(QString deletionsTitle READ deletionsTitle CONSTANT)
    Q_PROPERTY(QString chartTitle READ chartTitle CONSTANT)
    Q_PROPERTY(QString chartCaption READ chartCaption CONSTANT)
    Q_PROPERTY(QString revealLogTitle READ revealLogTitle CONSTANT)
    Q_PROPERTY(QString noSessionsTitle READ noSessionsTitle CONSTANT)
    Q_PROPERTY(QString noSessionsDetail READ noSessionsDetail CONSTANT)
    Q_PROPERTY(QString noDeletionsTitle READ noDeletionsTitle CONSTANT)

public:
    explicit HistoryScreenModel(QObject* parent = nullptr);

    HistoryStore* store() const { return m_store; }
    void setStore(HistoryStore* store);

    QVariantList tiles() const { return m_tiles; }
    QList<double> freedPerDay() const { return m_freedPerDay; }
    QVariantList sessionRows() const { return m_sessionRows; }
    QVariantList deletionRows() const { return m_deletionRows; }
    QStringList filterLabels() const;
    int filterIndex() const;

    QString tileSymbol() const;
    QString sessionsTitle() const;
    QString deletionsTitle() const;
    QString chartTitle() const;
    QString chartCaption() const;
    QString revealLogTitle() const;
    QString noSessionsTitle() const;
    QString noSessionsDetail() const;
    QString noDeletionsTitle() const;

    // The screen was shown: loads when the history holds no session yet.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void retry();
    Q_INVOKABLE void revealLog();
    Q_INVOKABLE void chooseFilter(int index);

    // The clock of relative times and the month; tests fix it.
    void setClock(std::function<QDateTime()> clock);

Q_SIGNALS:
    void storeChanged();
    void contentChanged();
    void filterChanged();

private:
    void rebuild();

    QPointer<HistoryStore> m_store;
    std::function<QDateTime()> m_clock;
    QVariantList m_tiles;
    QList<double> m_freedPerDay;
    QVariantList m_sessionRows;
    QVariantList m_deletionRows;
};
