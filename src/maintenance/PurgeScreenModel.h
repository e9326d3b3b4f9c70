#pragma once

#include "maintenance/PurgeStore.h"
#include "maintenance/PurgeViewCopy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What the Dev Artifacts screen shows and does over its store: every text,
// every enabled state and every action with its confirmation.
class PurgeScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(PurgeStore* store READ store WRITE setStore NOTIFY storeChanged)

    // Texts and states that follow the store.
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY textsChanged)
    Q_PROPERTY(QString scanRootsLine READ scanRootsLine NOTIFY textsChanged)
    Q_PROPERTY(QString trashTitle READ trashTitle NOTIFY textsChanged)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY textsChanged)
    Q_PROPERTY(QString emptyDetail READ emptyDetail NOTIFY textsChanged)

    // Fixed texts.
    Q_PROPERTY(QString caption READ caption CONSTANT)
    Q_PROPERTY(QString scanningLabel READ scanningLabel CONSTANT)
    Q_PROPERTY(QString scanPathsTitle READ scanPathsTitle CONSTANT)
    Q_PROPERTY(QString scanPathsHelp READ scanPathsHelp CONSTANT)
    Q_PROPERTY(QString rescanTitle READ rescanTitle CONSTANT)
    Q_PROPERTY(QString banner READ banner CONSTANT)
    Q_PROPERTY(QString projectColumn READ projectColumn CONSTANT)
    Q_PROPERTY(QString artifactColumn READ artifactColumn CONSTANT)
    Q_PROPERTY(QString lastTouchedColumn READ lastTouchedColumn CONSTANT)
    Q_PROPERTY(QString sizeColumn READ sizeColumn CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)

public:
    explicit PurgeScreenModel(QObject* parent = nullptr);

    PurgeStore* store() const { return m_store; }
    void setStore(PurgeStore* store);

    QString subtitle() const;
    QString scanRootsLine() const;
    QString trashTitle() const;
    bool trashEnabled() const;
    bool showsEmptyState() const;
    QString emptyDetail() const;

    QString caption() const { return PurgeViewCopy::caption(); }
    QString scanningLabel() const { return PurgeViewCopy::scanningLabel(); }
    QString scanPathsTitle() const { return PurgeViewCopy::scanPathsTitle(); }
    QString scanPathsHelp() const { return PurgeViewCopy::scanPathsHelp(); }
    QString rescanTitle() const { return PurgeViewCopy::rescanTitle(); }
    QString banner() const { return PurgeViewCopy::banner(); }
    QString projectColumn() const { return PurgeViewCopy::projectColumn(); }
    QString artifactColumn() const { return PurgeViewCopy::artifactColumn(); }
    QString lastTouchedColumn() const { return PurgeViewCopy::lastTouchedColumn(); }
    QString sizeColumn() const { return PurgeViewCopy::sizeColumn(); }
    QString emptyTitle() const { return PurgeViewCopy::emptyTitle(); }
    QString revealTitle() const { return PurgeViewCopy::revealTitle(); }

    // ---- Actions --------------------------------------------------------------

    // The screen came on: scans only while nothing is listed.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void rescan();
    // The Trash button: confirms, then moves the ticked folders.
    Q_INVOKABLE void requestTrash();
    Q_INVOKABLE void toggle(const QString& key);
    // Shows the engine's list of project folders in the file manager (made
    // by no one here when it is missing).
    Q_INVOKABLE void openScanPaths();
    // Shows the row's project folder in the file manager.
    Q_INVOKABLE void revealProject(const QString& key);

Q_SIGNALS:
    void storeChanged();
    void textsChanged();

private:
    QPointer<PurgeStore> m_store;
    QList<QMetaObject::Connection> m_connections;
};
