#pragma once

#include "junk/CleanStore.h"
#include "overview/HistoryStore.h"
#include "overview/StatusStore.h"

#include "app/phase/LoadPhase.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>


// The Dashboard's model over the live-status, System Junk and History
// stores: the health card, the reclaim card, the tiles, the quick actions
// and the recent sessions. Every value is worked out again whenever one of
// the stores publishes, so the update pill ages with each poll.
//
// Its one side effect: each time the screen is shown while the System Junk
// store has never scanned (phase idle), it starts that scan. Leaving the
// screen cancels nothing, so the scan always lands in the store.
class DashboardScreenModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT

    Q_PROPERTY(StatusStore* status READ status WRITE setStatus NOTIFY storesChanged)
    // The System Junk store, from another module: taken as an object.
    Q_PROPERTY(QObject* clean READ cleanObject WRITE setCleanObject NOTIFY storesChanged)
    Q_PROPERTY(HistoryStore* history READ history WRITE setHistory NOTIFY storesChanged)
    // Whether the screen is on show; becoming shown may start the scan.
    Q_PROPERTY(bool shown READ isShown WRITE setShown NOTIFY shownChanged)

    Q_PROPERTY(LoadPhase phase READ phase CONSTANT)
    Q_PROPERTY(int ringScore READ ringScore NOTIFY changed)
    Q_PROPERTY(QString gradeText READ gradeText NOTIFY changed)
    Q_PROPERTY(QString gradeTone READ gradeTone NOTIFY changed)
    Q_PROPERTY(QString updatePill READ updatePill NOTIFY changed)
    Q_PROPERTY(QString headline READ headline NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool hasSample READ hasSample NOTIFY changed)
    Q_PROPERTY(QString uptimeValue READ uptimeValue NOTIFY changed)
    Q_PROPERTY(QString systemValue READ systemValue NOTIFY changed)
    Q_PROPERTY(QString lastClean READ lastClean NOTIFY changed)
    Q_PROPERTY(QString scanNote READ scanNote NOTIFY changed)
    Q_PROPERTY(QString figureValue READ figureValue NOTIFY changed)
    Q_PROPERTY(QString figureUnit READ figureUnit NOTIFY changed)
    Q_PROPERTY(QVariantList segments READ segments NOTIFY changed)
    Q_PROPERTY(bool reviewEnabled READ reviewEnabled NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)
    Q_PROPERTY(QVariantList quickItems READ quickItems CONSTANT)
    Q_PROPERTY(QVariantList recentRows READ recentRows NOTIFY changed)
    Q_PROPERTY(QVariantMap text READ text CONSTANT)
    // Where the views of other modules it shows live.
    Q_PROPERTY(QVariantMap embeds READ embeds CONSTANT)

public:
    explicit DashboardScreenModel(QObject* parent = nullptr);
    ~DashboardScreenModel() override;

    StatusStore* status() const { return m_status; }
    void setStatus(StatusStore* store);
    CleanStore* clean() const { return m_clean; }
    void setClean(CleanStore* store);
    QObject* cleanObject() const;
    void setCleanObject(QObject* store);
    HistoryStore* history() const { return m_history; }
    void setHistory(HistoryStore* store);
    bool isShown() const { return m_shown; }
    void setShown(bool shown);

    LoadPhase phase() const { return LoadPhase::ready(); }
    int ringScore() const { return m_values.ringScore; }
    QString gradeText() const { return m_values.gradeText; }
    QString gradeTone() const { return m_values.gradeTone; }
    QString updatePill() const { return m_values.updatePill; }
    QString headline() const { return m_values.headline; }
    QString summary() const { return m_values.summary; }
    bool hasSample() const { return m_values.hasSample; }
    QString uptimeValue() const { return m_values.uptimeValue; }
    QString systemValue() const { return m_values.systemValue; }
    QString lastClean() const { return m_values.lastClean; }
    QString scanNote() const { return m_values.scanNote; }
    QString figureValue() const { return m_values.figureValue; }
    QString figureUnit() const { return m_values.figureUnit; }
    QVariantList segments() const { return m_values.segments; }
    bool reviewEnabled() const { return m_values.reviewEnabled; }
    QVariantList tiles() const { return m_values.tiles; }
    QVariantList quickItems() const;
    QVariantList recentRows() const { return m_values.recentRows; }
    QVariantMap text() const;
    static QVariantMap embeds();

    // The buttons. Each only asks for a screen; none starts a scan or a clean.
    Q_INVOKABLE void reviewAndClean();
    Q_INVOKABLE void openDiskMap();
    Q_INVOKABLE void openQuickAction(const QString& feature);
    Q_INVOKABLE void showAllHistory();

    // For tests: the clock the relative times are measured against.
    void setClock(std::function<QDateTime()> now);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void storesChanged();
    void shownChanged();
    void changed();
    // Select this feature's screen (its case name).
    void navigate(const QString& feature);

private:
    static void disconnectAll(QList<QMetaObject::Connection>& connections);
    void scheduleRebuild();
    void rebuild();
    void scanIfNeverScanned();

    struct Values {
        int ringScore = 0;
        QString gradeText, gradeTone, updatePill, headline, summary;
        bool hasSample = false;
        QString uptimeValue, systemValue, lastClean, scanNote, figureValue, figureUnit;
        QVariantList segments;
        bool reviewEnabled = false;
        QVariantList tiles, recentRows;
    };
    Values m_values;
    bool m_rebuildPending = false;

    QPointer<StatusStore> m_status;
    QPointer<CleanStore> m_clean;
    QPointer<HistoryStore> m_history;
    QList<QMetaObject::Connection> m_statusConnections, m_cleanConnections, m_historyConnections;
    bool m_shown = true;
    bool m_complete = false;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
};
