/*
 * Declares the object a QML screen binds to: properties to read, actions to invoke and a row model
 * for the list. Properties that follow the store share the single stateChanged signal, so one
 * emission makes the bindings read them all again, while the fixed texts are constant. Access to
 * the system settings goes through three replaceable functions, and their availability decides
 * which buttons and notes appear. The model does not own its store and works without one, showing
 * an empty list.
 */
#pragma once

#include "startup/StartupRowModel.h"
#include "startup/StartupStore.h"
#include "startup/StartupViewCopy.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the Startup Items screen shows and does over its store: the banners,
// the controls' titles and enabled states, the listed rows and every action.
// The store confirms what changes the system; this model only routes.
class StartupScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(StartupStore* store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(StartupRowModel* rows READ rows CONSTANT)

    // Follow the store.
    Q_PROPERTY(QString query READ query NOTIFY stateChanged)
    Q_PROPERTY(QString filterTitle READ filterTitle NOTIFY stateChanged)
    Q_PROPERTY(bool managed READ managed NOTIFY stateChanged)
    Q_PROPERTY(bool automationDenied READ automationDenied NOTIFY stateChanged)
    Q_PROPERTY(bool loginReadOnly READ loginReadOnly NOTIFY stateChanged)
    Q_PROPERTY(bool showsGrantAccess READ showsGrantAccess NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString noticeDetail READ noticeDetail NOTIFY stateChanged)
    Q_PROPERTY(QString appleToggleTitle READ appleToggleTitle NOTIFY stateChanged)
    Q_PROPERTY(bool showsLoginButton READ showsLoginButton NOTIFY stateChanged)
    Q_PROPERTY(bool showsLoginSettings READ showsLoginSettings NOTIFY stateChanged)
    Q_PROPERTY(QString noSettingsNote READ noSettingsNote NOTIFY stateChanged)
    Q_PROPERTY(bool undoEnabled READ undoEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool restoreEnabled READ restoreEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool trashEnabled READ trashEnabled NOTIFY stateChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY stateChanged)
    Q_PROPERTY(QString updatedCaption READ updatedCaption NOTIFY stateChanged)

    // Fixed texts.
    Q_PROPERTY(QString searchPrompt READ searchPrompt CONSTANT)
    Q_PROPERTY(QString refreshTitle READ refreshTitle CONSTANT)
    Q_PROPERTY(QStringList filterTitles READ filterTitles CONSTANT)
    Q_PROPERTY(QString managedBanner READ managedBanner CONSTANT)
    Q_PROPERTY(QString automationBanner READ automationBanner CONSTANT)
    Q_PROPERTY(QString grantAccessTitle READ grantAccessTitle CONSTANT)
    Q_PROPERTY(QString loginReadOnlyBanner READ loginReadOnlyBanner CONSTANT)
    Q_PROPERTY(QString showLoginTitle READ showLoginTitle CONSTANT)
    Q_PROPERTY(QString loginSettingsTitle READ loginSettingsTitle CONSTANT)
    Q_PROPERTY(QString undoTitle READ undoTitle CONSTANT)
    Q_PROPERTY(QString restoreTitle READ restoreTitle CONSTANT)
    Q_PROPERTY(QString trashTitle READ trashTitle CONSTANT)
    Q_PROPERTY(QString emptyTitle READ emptyTitle CONSTANT)
    Q_PROPERTY(QString emptyDetail READ emptyDetail CONSTANT)

public:
    // The system's settings panes this screen opens, and whether they exist.
    struct Settings {
        // When this returns true, both functions below must be set, because they are then called
        // without a test for emptiness.
        std::function<bool()> available;
        std::function<void()> openLoginItems;
        std::function<void()> openAutomation;
    };

    explicit StartupScreenModel(QObject* parent = nullptr);
    ~StartupScreenModel() override;

    // Null before a store is set and again after the store has been destroyed.
    StartupStore* store() const { return m_store; }
    void setStore(StartupStore* store);
    // Points to a member, so the address stays the same for the model's whole life, as the
    // CONSTANT property promises. Callers must not delete it.
    StartupRowModel* rows() { return &m_rows; }
    const QList<StartupRowModel::Shown>& shownRows() const { return m_rows.rows(); }
    // Returned by reference so that a caller can put in its own functions. Doing so emits no
    // signal; bindings notice at the next stateChanged.
    Settings& settings() { return m_settings; }

    QString query() const;
    QString filterTitle() const;
    bool managed() const;
    bool automationDenied() const;
    bool loginReadOnly() const;
    // Needs both a denied permission and a button that can still do something: true before the
    // first press, and after it only where settings exist.
    bool showsGrantAccess() const;
    QString notice() const;
    QString noticeDetail() const;
    QString appleToggleTitle() const;
    bool showsLoginButton() const;
    bool showsLoginSettings() const;
    QString noSettingsNote() const;
    bool undoEnabled() const;
    // Undo and restore both work from the store's list of changes, so one test serves the two
    // buttons.
    bool restoreEnabled() const { return undoEnabled(); }
    bool trashEnabled() const;
    // Counts the rows after search and filter, so it is true when nothing matches as well as when
    // nothing was loaded or no store is set.
    bool showsEmptyState() const { return m_rows.rowCount() == 0; }
    QString updatedCaption() const;

    QString searchPrompt() const { return StartupViewCopy::searchPrompt(); }
    QString refreshTitle() const { return StartupViewCopy::refreshTitle(); }
    QStringList filterTitles() const { return StartupViewCopy::filterTitles(); }
    // The text depends on the settings, yet the property is constant: a binding is not told when
    // the answer changes. Replacement settings must therefore be in place before the screen binds.
    // The same holds for loginReadOnlyBanner().
    QString managedBanner() const { return StartupViewCopy::managedBanner(settingsAvailable()); }
    QString automationBanner() const { return StartupViewCopy::automationBanner(); }
    QString grantAccessTitle() const { return StartupViewCopy::grantAccessTitle(); }
    QString loginReadOnlyBanner() const { return StartupViewCopy::loginReadOnlyBanner(settingsAvailable()); }
    QString showLoginTitle() const { return StartupViewCopy::showLoginTitle(); }
    QString loginSettingsTitle() const { return StartupViewCopy::loginSettingsTitle(); }
    QString undoTitle() const { return StartupViewCopy::undoTitle(); }
    QString restoreTitle() const { return StartupViewCopy::restoreTitle(); }
    QString trashTitle() const { return StartupViewCopy::trashTitle(); }
    QString emptyTitle() const { return StartupViewCopy::emptyTitle(); }
    QString emptyDetail() const { return StartupViewCopy::emptyDetail(); }

    // ---- Actions --------------------------------------------------------------
    // The screen is shown: the store opens (journal, refresh, watch, poll).
    Q_INVOKABLE void appeared();
    // The screen is gone: the store stops its poll and watch.
    Q_INVOKABLE void left();
    Q_INVOKABLE void refresh();
    // Passes the text on as typed; the list follows when the store signals that its query changed.
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void chooseFilter(int index);
    Q_INVOKABLE void flipApple();
    // Marks the login list as asked for, which hides the button that calls this, and starts
    // loading it.
    Q_INVOKABLE void showLogin();
    // Does nothing where the system has no settings to open.
    Q_INVOKABLE void openLoginSettings();
    // The first press asks for the Open-at-Login list again; later presses
    // open the automation settings.
    Q_INVOKABLE void grantAccess();
    // Does nothing while no change is recorded, so a late press or a shortcut is harmless;
    // restoreAll() is guarded in the same way.
    Q_INVOKABLE void undo();
    Q_INVOKABLE void restoreAll();
    // Hands over to the store, which asks for confirmation; nothing is moved by this call alone.
    Q_INVOKABLE void requestTrash();
    Q_INVOKABLE void toggle(const QString& rowID);
    // A row's button, by its call (StartupViewCopy::RowCall).
    Q_INVOKABLE void press(const QString& rowID, int call);

Q_SIGNALS:
    // Sent after the rows were rebuilt, so a receiver already sees the new store's list.
    void storeChanged();
    void stateChanged();
    // A change's outcome was just told (after stateChanged, so the notice
    // reads anew): the screen brings it into view.
    void noticeShown();

private:
    // Rebuilds all shown rows from the store and then emits stateChanged, so callers need not emit
    // it themselves.
    void relist();
    // An unset function counts as no settings; calling an empty std::function would throw. The
    // answer is asked for anew each time and not kept.
    bool settingsAvailable() const { return m_settings.available && m_settings.available(); }

    // A guarded pointer: it turns null when the store is destroyed, which is why the methods test
    // it before use.
    QPointer<StartupStore> m_store;
    // Handles of the links made by setStore(), kept so that a change of store undoes exactly these
    // and leaves connections made elsewhere alone.
    QList<QMetaObject::Connection> m_connections;
    StartupRowModel m_rows;
    Settings m_settings;
    // True from appeared() with a store until left(), so a store this screen never opened is not
    // told to stop.
    bool m_open = false;
};
