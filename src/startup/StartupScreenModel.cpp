/*
 * Connects a StartupStore to the screen: store signals come in and lead to relist() or straight to
 * stateChanged, and user actions go out as calls on the store. Getters read the store at the time
 * of the call and fall back to an empty or false value when there is none. A store has to be set
 * before appeared(), which opens it; left() stops it again and runs by itself when the store is
 * replaced or the model destroyed. Actions that need a selection or a recorded change test the
 * same getter that enables their button.
 */
#include "startup/StartupScreenModel.h"

#include "platform/SystemSettings.h"
#include "startup/SystemEventsLoginItems.h"

namespace {

// The Login Items pane of the system's settings.
constexpr auto kLoginItemsPane = "x-apple.systempreferences:com.apple.LoginItems-Settings.extension";

} // namespace

StartupScreenModel::StartupScreenModel(QObject* parent)
    : QObject(parent),
      m_settings{[] { return SystemSettings::available(); },
                 [] { SystemSettings::open(QString::fromLatin1(kLoginItemsPane)); },
                 [] { SystemEventsLoginItems::openPrivacySettings(); }}
{
}

StartupScreenModel::~StartupScreenModel()
{
    // The store may outlive this model, so its loading is stopped here. If the store was destroyed
    // first, the pointer is null and nothing is called.
    left();
}

void StartupScreenModel::setStore(StartupStore* store)
{
    if (m_store == store)
        return;
    // Must run while m_store still points to the old store, since that is the one to stop. It also
    // clears m_open, so the new store stays unopened until appeared() is called.
    left();
    // Without this a replaced store that lives on would keep triggering relists here.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_store = store;
    if (store) {
        // These signals can change which rows are listed or how they look, so they rebuild the
        // list; the next group affects just the controls and banners around it.
        for (auto signal : {&StartupStore::rowsChanged, &StartupStore::queryChanged, &StartupStore::onlyChanged,
                            &StartupStore::showAppleChanged})
            m_connections << connect(store, signal, this, &StartupScreenModel::relist);
        for (auto signal : {&StartupStore::loginAskedChanged, &StartupStore::noticeChanged,
                            &StartupStore::changesChanged})
            m_connections << connect(store, signal, this, &StartupScreenModel::stateChanged);
        // Qt calls receivers in the order they were connected, so this line has to stay below the
        // loop that links noticeChanged to stateChanged.
        m_connections << connect(store, &StartupStore::noticeChanged, this, &StartupScreenModel::noticeShown);
    }
    // Runs for a null store too, which empties the list left by the old one.
    relist();
    Q_EMIT storeChanged();
}

void StartupScreenModel::relist()
{
    QList<StartupRowModel::Shown> shown;
    if (m_store) {
        // Ids are gathered in a set first, so marking the visible rows does not search the review
        // list once per row.
        QSet<QString> chosen;
        for (const StartupStore::Listed& row : m_store->review())
            chosen.insert(row.id);
        const bool settings = settingsAvailable();
        for (const StartupStore::Listed& row : StartupViewCopy::grouped(m_store->visible()))
            shown.append(StartupRowModel::shown(row, chosen.contains(row.id), settings));
    }
    // The rows go in before the signal because showsEmptyState() counts them when bindings read it
    // again.
    m_rows.setRows(std::move(shown));
    Q_EMIT stateChanged();
}

QString StartupScreenModel::query() const
{
    return m_store ? m_store->query() : QString();
}

QString StartupScreenModel::filterTitle() const
{
    return StartupViewCopy::filterButtonTitle(m_store ? m_store->onlyText() : QString());
}

bool StartupScreenModel::managed() const
{
    return m_store && m_store->managed();
}

bool StartupScreenModel::automationDenied() const
{
    // False without a store, which is what lets showsGrantAccess() use m_store right after this
    // test.
    return m_store && m_store->automationDenied();
}

bool StartupScreenModel::loginReadOnly() const
{
    return m_store && m_store->loginReadOnly();
}

bool StartupScreenModel::showsGrantAccess() const
{
    // Once asked again, the button only opens the settings: where there are
    // none it would do nothing, so it goes.
    return automationDenied() && (!m_store->loginPrompted() || settingsAvailable());
}

QString StartupScreenModel::notice() const
{
    return m_store ? m_store->noticeText() : QString();
}

QString StartupScreenModel::noticeDetail() const
{
    return m_store ? m_store->noticeDetail() : QString();
}

QString StartupScreenModel::appleToggleTitle() const
{
    return StartupViewCopy::appleToggleTitle(m_store && m_store->showApple());
}

bool StartupScreenModel::showsLoginButton() const
{
    return m_store && !m_store->loginAsked();
}

bool StartupScreenModel::showsLoginSettings() const
{
    return settingsAvailable();
}

QString StartupScreenModel::noSettingsNote() const
{
    return settingsAvailable() ? QString() : StartupViewCopy::noSettingsNote();
}

bool StartupScreenModel::undoEnabled() const
{
    // Covers the missing store as well, so undo() and restoreAll() need no null check of their
    // own. trashEnabled() does the same for requestTrash().
    return m_store && !m_store->changes().isEmpty();
}

bool StartupScreenModel::trashEnabled() const
{
    return m_store && !m_store->review().isEmpty();
}

QString StartupScreenModel::updatedCaption() const
{
    return m_store ? StartupViewCopy::updatedCaption(m_store->updated()) : QString();
}

// ---- Actions ----------------------------------------------------------------

void StartupScreenModel::appeared()
{
    if (!m_store)
        return;
    // Set only once there is a store to open; a call without one leaves the flag false, and
    // appeared() has to be called again after setStore().
    m_open = true;
    m_store->open();
}

void StartupScreenModel::left()
{
    // The flag makes a second call harmless: the store is stopped once for each time the screen
    // appeared.
    if (m_store && m_open)
        m_store->stopLoading();
    m_open = false;
}

void StartupScreenModel::refresh()
{
    if (m_store)
        m_store->refresh();
}

void StartupScreenModel::search(const QString& text)
{
    if (m_store)
        m_store->setQuery(text);
}

void StartupScreenModel::chooseFilter(int index)
{
    // The index is a position in allOnly(), so the titles offered by filterTitles() must be in the
    // same order. An index of -1 or one past the end leaves the filter as it was.
    const QList<StartupStore::Only>& all = StartupStore::allOnly();
    if (m_store && index >= 0 && index < all.size())
        m_store->setOnly(all.at(index));
}

void StartupScreenModel::flipApple()
{
    if (m_store)
        m_store->setShowApple(!m_store->showApple());
}

void StartupScreenModel::showLogin()
{
    if (!m_store)
        return;
    // The flag is set before loading, so the store already counts the list as asked for when the
    // load starts.
    m_store->setLoginAsked(true);
    m_store->loadLoginItems();
}

void StartupScreenModel::openLoginSettings()
{
    if (settingsAvailable())
        m_settings.openLoginItems();
}

void StartupScreenModel::grantAccess()
{
    if (!m_store)
        return;
    if (!m_store->loginPrompted()) {
        // The flag makes the next press take the settings path below.
        m_store->setLoginPrompted(true);
        m_store->loadLoginItems();
        // showsGrantAccess() depends on the flag just set, so its bindings are told here directly.
        Q_EMIT stateChanged();
        return;
    }
    if (settingsAvailable())
        m_settings.openAutomation();
}

void StartupScreenModel::undo()
{
    if (undoEnabled())
        m_store->undo();
}

void StartupScreenModel::restoreAll()
{
    if (restoreEnabled())
        m_store->restoreAll();
}

void StartupScreenModel::requestTrash()
{
    if (trashEnabled())
        m_store->requestTrash();
}

void StartupScreenModel::toggle(const QString& rowID)
{
    if (m_store)
        m_store->toggle(rowID);
}

void StartupScreenModel::press(const QString& rowID, int call)
{
    if (!m_store)
        return;
    // A number that matches no case does nothing. The row id is passed on unchecked, so it is up
    // to the store to look it up.
    switch (StartupViewCopy::RowCall(call)) {
    case StartupViewCopy::RowCall::disable: m_store->disable(rowID); break;
    case StartupViewCopy::RowCall::enable: m_store->enable(rowID); break;
    case StartupViewCopy::RowCall::removeLogin: m_store->removeLogin(rowID); break;
    case StartupViewCopy::RowCall::reveal: m_store->reveal(rowID); break;
    case StartupViewCopy::RowCall::openSettings: openLoginSettings(); break;
    }
}
