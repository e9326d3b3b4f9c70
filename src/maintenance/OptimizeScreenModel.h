#pragma once

#include "maintenance/OptimizeStore.h"
#include "maintenance/OptimizeViewCopy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// What the Optimize screen shows and does over its store: every text, the
// gauge, the enabled states and the run with its prompt.
class OptimizeScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(OptimizeStore* store READ store WRITE setStore NOTIFY storeChanged)

    // Follow the plan.
    Q_PROPERTY(QString headline READ headline NOTIFY textsChanged)
    Q_PROPERTY(QString summaryLine READ summaryLine NOTIFY textsChanged)
    Q_PROPERTY(double gaugeValue READ gaugeValue NOTIFY textsChanged)
    Q_PROPERTY(QString gaugeLabel READ gaugeLabel NOTIFY textsChanged)
    Q_PROPERTY(QString gaugeColor READ gaugeColor NOTIFY textsChanged)
    Q_PROPERTY(bool runEnabled READ runEnabled NOTIFY textsChanged)
    Q_PROPERTY(QStringList privilegedNames READ privilegedNames NOTIFY textsChanged)

    // Fixed texts.
    Q_PROPERTY(QString exclusionsTitle READ exclusionsTitle CONSTANT)
    Q_PROPERTY(QString recheckTitle READ recheckTitle CONSTANT)
    Q_PROPERTY(QString runTitle READ runTitle CONSTANT)
    Q_PROPERTY(QString adminPill READ adminPill CONSTANT)
    Q_PROPERTY(QString explanationTitle READ explanationTitle CONSTANT)
    Q_PROPERTY(QString explanationText READ explanationText CONSTANT)
    Q_PROPERTY(QString privilegesTitle READ privilegesTitle CONSTANT)
    Q_PROPERTY(QString nothingPrivileged READ nothingPrivileged CONSTANT)
    Q_PROPERTY(QString fingerprintHint READ fingerprintHint CONSTANT)

public:
    explicit OptimizeScreenModel(QObject* parent = nullptr);

    OptimizeStore* store() const { return m_store; }
    void setStore(OptimizeStore* store);

    QString headline() const;
    QString summaryLine() const;
    double gaugeValue() const;
    QString gaugeLabel() const;
    QString gaugeColor() const;
    bool runEnabled() const;
    QStringList privilegedNames() const;

    QString exclusionsTitle() const { return OptimizeViewCopy::exclusionsTitle(); }
    QString recheckTitle() const { return OptimizeViewCopy::recheckTitle(); }
    QString runTitle() const { return OptimizeViewCopy::runTitle(); }
    QString adminPill() const { return OptimizeViewCopy::adminPill(); }
    QString explanationTitle() const { return OptimizeViewCopy::explanationTitle(); }
    QString explanationText() const { return OptimizeViewCopy::explanationText(); }
    QString privilegesTitle() const { return OptimizeViewCopy::privilegesTitle(); }
    QString nothingPrivileged() const { return OptimizeViewCopy::nothingPrivileged(); }
    QString fingerprintHint() const { return OptimizeViewCopy::fingerprintHint(); }

    // ---- Actions --------------------------------------------------------------

    // The screen came on: inspects only until the first plan is there.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void recheck();
    Q_INVOKABLE void openExclusions();
    Q_INVOKABLE void toggle(const QString& key);
    // "Run Optimization": reads the running applications off the GUI thread,
    // asks with the prompt that names every task, then runs.
    Q_INVOKABLE void requestRun();

Q_SIGNALS:
    void storeChanged();
    void textsChanged();

private:
    QPointer<OptimizeStore> m_store;
    QList<QMetaObject::Connection> m_connections;
    // A prompt is being prepared or shown: a second click opens no second one.
    bool m_asking = false;
};
