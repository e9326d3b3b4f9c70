#pragma once

#include "junk/CleanStore.h"
#include "overview/StatusStore.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>


// The menu-bar panel's model over the live-status and System Junk stores:
// the grade, the status line, three meters and the reclaimable amount. It
// only reads: it never starts a poll, a scan or a clean. Before the first
// sample it reads the empty one (every number 0), so the panel has one
// layout only.
class MenuBarHUDModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StatusStore* status READ status WRITE setStatus NOTIFY storesChanged)
    // The System Junk store, from another module: taken as an object.
    Q_PROPERTY(QObject* clean READ cleanObject WRITE setCleanObject NOTIFY storesChanged)

    Q_PROPERTY(int ringScore READ ringScore NOTIFY changed)
    Q_PROPERTY(QString gradeText READ gradeText NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(QVariantList meters READ meters NOTIFY changed)
    Q_PROPERTY(bool showsReclaimable READ showsReclaimable NOTIFY changed)
    Q_PROPERTY(QString reclaimable READ reclaimable NOTIFY changed)
    Q_PROPERTY(QVariantMap text READ text CONSTANT)
    // Where the views of other modules it shows live.
    Q_PROPERTY(QVariantMap embeds READ embeds CONSTANT)

public:
    explicit MenuBarHUDModel(QObject* parent = nullptr);

    StatusStore* status() const { return m_status; }
    void setStatus(StatusStore* store);
    CleanStore* clean() const { return m_clean; }
    void setClean(CleanStore* store);
    QObject* cleanObject() const;
    void setCleanObject(QObject* store);

    int ringScore() const { return m_values.ringScore; }
    QString gradeText() const { return m_values.gradeText; }
    QString statusLine() const { return m_values.statusLine; }
    QVariantList meters() const { return m_values.meters; }
    bool showsReclaimable() const { return m_values.showsReclaimable; }
    QString reclaimable() const { return m_values.reclaimable; }
    QVariantMap text() const;
    static QVariantMap embeds();

    // "Review System Junk": the System Junk screen, then the main window.
    Q_INVOKABLE void reviewSystemJunk();
    // "Open Larkspan": the main window as it is.
    Q_INVOKABLE void openLarkspan();
    // "Quit Larkspan": the whole application.
    Q_INVOKABLE void quitLarkspan();

Q_SIGNALS:
    void storesChanged();
    void changed();
    void navigate(const QString& feature);
    // Show and raise the main window and ask for the application's activation.
    void openMainWindow();
    void quitRequested();

private:
    void scheduleRebuild();
    void rebuild();

    struct Values {
        int ringScore = 0;
        QString gradeText, statusLine;
        QVariantList meters;
        bool showsReclaimable = false;
        QString reclaimable;
    };
    Values m_values;
    bool m_rebuildPending = false;
    QPointer<StatusStore> m_status;
    QPointer<CleanStore> m_clean;
    QList<QMetaObject::Connection> m_statusConnections, m_cleanConnections;
};
