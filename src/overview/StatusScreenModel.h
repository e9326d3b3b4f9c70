#pragma once

#include "app/phase/LoadPhase.h"
#include "overview/StatusCards.h"
#include "overview/StatusStore.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The Live Status screen's model over the status store: the phase, the update
// line, the banners, the six cards and the picked process metric. The metric
// is the screen's own state: a new screen starts at CPU. Every value is
// worked out again whenever the store publishes.
class StatusScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(StatusStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY changed)
    Q_PROPERTY(QString updateLine READ updateLine NOTIFY changed)
    Q_PROPERTY(QVariantList alerts READ alerts NOTIFY changed)
    Q_PROPERTY(QVariantMap cpuCard READ cpuCard NOTIFY changed)
    Q_PROPERTY(QVariantMap memoryCard READ memoryCard NOTIFY changed)
    Q_PROPERTY(QVariantMap storageCard READ storageCard NOTIFY changed)
    Q_PROPERTY(QVariantMap networkCard READ networkCard NOTIFY changed)
    Q_PROPERTY(QVariantMap powerCard READ powerCard NOTIFY changed)
    Q_PROPERTY(QVariantList processRows READ processRows NOTIFY changed)
    Q_PROPERTY(int processMetric READ processMetricIndex WRITE setProcessMetricIndex NOTIFY changed)
    Q_PROPERTY(QStringList processMetricLabels READ processMetricLabels CONSTANT)
    Q_PROPERTY(QVariantMap text READ text CONSTANT)

public:
    explicit StatusScreenModel(QObject* parent = nullptr);

    StatusStore* store() const { return m_store; }
    void setStore(StatusStore* store);

    LoadPhase phase() const;
    QString updateLine() const;
    QVariantList alerts() const;
    QVariantMap cpuCard() const;
    QVariantMap memoryCard() const;
    QVariantMap storageCard() const;
    QVariantMap networkCard() const;
    QVariantMap powerCard() const;
    QVariantList processRows() const;

    StatusCards::ProcessMetric processMetric() const { return m_metric; }
    void setProcessMetric(StatusCards::ProcessMetric metric);
    int processMetricIndex() const { return static_cast<int>(m_metric); }
    void setProcessMetricIndex(int index);
    QStringList processMetricLabels() const { return StatusCards::processMetricLabels(); }
    // The fixed words of the screen: titles, hover help, button labels.
    QVariantMap text() const;

    // The toolbar button and the failure card's "Try Again": one poll,
    // dropped by the store while one runs.
    Q_INVOKABLE void refresh();
    // Opens the desktop's system monitor (only recorded under unit tests).
    Q_INVOKABLE void revealActivityMonitor();

    // For tests: the clock the update line is measured against.
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    void classBegin() override {}
    // Shown: starts polling when nothing started it before.
    void componentComplete() override;

Q_SIGNALS:
    void storeChanged();
    void changed();

private:
    const ZiveStatus& sample() const;
    // Works every value out once per publication of the store; several
    // signals of one poll make one rebuild.
    void scheduleRebuild();
    void rebuild();

    struct Values {
        LoadPhase phase = LoadPhase::ready();
        QString updateLine;
        QVariantList alerts;
        QVariantMap cpu, memory, storage, network, power;
        QVariantList processRows;
    };
    Values m_values;
    bool m_rebuildPending = false;

    QPointer<StatusStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    StatusCards::ProcessMetric m_metric = StatusCards::ProcessMetric::cpu;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    bool m_complete = false;
};
