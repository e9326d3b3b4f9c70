#pragma once

#include "maintenance/InstallerStore.h"
#include "maintenance/InstallersViewCopy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What the Installers screen shows and does over its store: every text,
// every enabled state and every action with its confirmation.
class InstallersScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(InstallerStore* store READ store WRITE setStore NOTIFY storeChanged)

    // Texts and states that follow the store.
    // The source cards, largest first, at most four: maps of key, name,
    // number, unit, share (of every listed file's bytes) and files.
    Q_PROPERTY(QVariantList sourceCards READ sourceCards NOTIFY textsChanged)
    Q_PROPERTY(QString allState READ allState NOTIFY textsChanged)
    Q_PROPERTY(QString selectionText READ selectionText NOTIFY textsChanged)
    Q_PROPERTY(QString selectedSize READ selectedSize NOTIFY textsChanged)
    Q_PROPERTY(QString moveTitle READ moveTitle NOTIFY textsChanged)
    Q_PROPERTY(bool moveEnabled READ moveEnabled NOTIFY textsChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY textsChanged)

    // Fixed texts.
    Q_PROPERTY(QString noSources READ noSources CONSTANT)
    Q_PROPERTY(QString allInstallers READ allInstallers CONSTANT)
    Q_PROPERTY(QString rescanTitle READ rescanTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail CONSTANT)
    Q_PROPERTY(QString revealTitle READ revealTitle CONSTANT)

public:
    explicit InstallersScreenModel(QObject* parent = nullptr);

    InstallerStore* store() const { return m_store; }
    void setStore(InstallerStore* store);

    QVariantList sourceCards() const;
    QString allState() const;
    QString selectionText() const;
    QString selectedSize() const;
    QString moveTitle() const;
    bool moveEnabled() const;
    bool showsEmptyState() const;

    QString noSources() const { return InstallersViewCopy::noSources(); }
    QString allInstallers() const { return InstallersViewCopy::allInstallers(); }
    QString rescanTitle() const { return InstallersViewCopy::rescanTitle(); }
    QString emptyTitle() const { return InstallersViewCopy::emptyTitle(); }
    QString emptyDetail() const { return InstallersViewCopy::emptyDetail(); }
    QString revealTitle() const { return InstallersViewCopy::revealTitle(); }

    // ---- Actions --------------------------------------------------------------

    // The screen came on: scans only while nothing is listed.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void rescan();
    // "All installers": unticks every file when all are ticked, otherwise
    // ticks every file.
    Q_INVOKABLE void toggleAll();
    Q_INVOKABLE void toggle(const QString& path);
    // The move button: confirms, then moves the ticked files.
    Q_INVOKABLE void requestTrash();
    // Shows the row's file in the file manager.
    Q_INVOKABLE void reveal(const QString& path);

Q_SIGNALS:
    void storeChanged();
    void textsChanged();

private:
    QPointer<InstallerStore> m_store;
    QList<QMetaObject::Connection> m_connections;
};
