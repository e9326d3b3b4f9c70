#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "health/StorageHealthStore.h"

// The first volumes at a glance, for the Dashboard card and the menu-bar
// section: name, chip text and tone, spoken label. The card's button opens
// Drive Health: through the application state the Dashboard hands over
// (`app`, its `goTo`), else through the store's route to the same state.
class StorageGlanceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StorageHealthStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(QObject* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY changed)

public:
    explicit StorageGlanceModel(QObject* parent = nullptr);

    StorageHealthStore* store() const;
    void setStore(StorageHealthStore* store);

    QObject* app() const { return m_app; }
    void setApp(QObject* app);

    QVariantList rows() const { return m_rows; }
    bool hasRows() const { return !m_rows.isEmpty(); }

    Q_INVOKABLE void openDriveHealth();

Q_SIGNALS:
    void storeChanged();
    void appChanged();
    void changed();

private:
    void rebuild();

    QPointer<StorageHealthStore> m_store;
    QPointer<QObject> m_app;
    QMetaObject::Connection m_connection;
    QVariantList m_rows;
};
