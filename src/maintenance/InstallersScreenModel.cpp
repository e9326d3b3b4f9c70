/*
 * Derives the installers screen's texts and states from a store and passes the user's actions on
 * to it. Nothing derived is cached: a change of the store's phase, files or ticks is relayed as
 * textsChanged, upon which QML reads the getters again. Without a store the getters fall back to
 * empty, zero or off values and the actions do nothing. Changing ticks and asking for a move are
 * also ignored while the store is busy.
 */
#include "maintenance/InstallersScreenModel.h"

#include "design/formats/ByteFormat.h"
#include "platform/SignalRelay.h"

#include <QVariantMap>

#include <algorithm>

InstallersScreenModel::InstallersScreenModel(QObject* parent) : QObject(parent) {}

void InstallersScreenModel::setStore(InstallerStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    relaySignals(m_connections, store,
                 {&InstallerStore::phaseChanged, &InstallerStore::filesChanged, &InstallerStore::selectionChanged}, this,
                 &InstallersScreenModel::textsChanged);
    Q_EMIT storeChanged();
    // The new store has signalled nothing yet, but its texts can already differ from the former
    // one's.
    Q_EMIT textsChanged();
}

QVariantList InstallersScreenModel::sourceCards() const
{
    QVariantList cards;
    if (!m_store)
        return cards;
    const QList<InstallerStore::SourceTotal> sources = m_store->bySource();
    // At least 1, so files of zero bytes give a share of 0 and no division by zero. Shares are of
    // all files, not of the cards shown: sources of 50, 20, 15, 10 and 5 bytes give cards of 0.5,
    // 0.2, 0.15 and 0.1, and the fifth is left out.
    const double whole = std::max(1.0, m_store->totalBytes());
    for (const InstallerStore::SourceTotal& source : sources.mid(0, 4)) {
        const ByteFormat::Parts parts = ByteFormat::parts(source.bytes);
        cards.append(QVariantMap{
            {QStringLiteral("key"), source.name},
            {QStringLiteral("name"), source.name},
            {QStringLiteral("number"), parts.value},
            {QStringLiteral("unit"), parts.unit},
            {QStringLiteral("share"), source.bytes / whole},
            {QStringLiteral("files"), InstallersViewCopy::fileCount(source.count)},
        });
    }
    return cards;
}

QString InstallersScreenModel::allState() const
{
    return m_store ? m_store->selectionState() : QStringLiteral("off");
}

QString InstallersScreenModel::selectionText() const
{
    return InstallersViewCopy::selectionText(m_store ? m_store->selectedCount() : 0, m_store ? m_store->count() : 0);
}

QString InstallersScreenModel::selectedSize() const
{
    return InstallersViewCopy::sizeText(m_store ? m_store->selectedBytes() : 0);
}

QString InstallersScreenModel::moveTitle() const
{
    return InstallersViewCopy::moveTitle(m_store ? m_store->selectedBytes() : 0);
}

bool InstallersScreenModel::moveEnabled() const
{
    return m_store && m_store->selectedCount() > 0 && !m_store->phase().isBusy();
}

bool InstallersScreenModel::showsEmptyState() const
{
    // An empty list is not enough, as it is also empty while a first scan is still running.
    return m_store && m_store->count() == 0 && m_store->phase().kind() == LoadPhase::Kind::ready;
}

void InstallersScreenModel::appeared()
{
    if (m_store)
        (void)m_store->load();
}

void InstallersScreenModel::rescan()
{
    if (m_store)
        (void)m_store->rescan();
}

void InstallersScreenModel::toggleAll()
{
    // A mixed state counts as not all ticked: with 2 of 5 ticked, the first call ticks all five
    // and the next unticks them.
    if (m_store && !m_store->phase().isBusy())
        m_store->selectAll(m_store->selectionState() != QLatin1String("on"));
}

void InstallersScreenModel::toggle(const QString& path)
{
    if (m_store && !m_store->phase().isBusy())
        m_store->toggle(path);
}

void InstallersScreenModel::requestTrash()
{
    // Checked here as well as on the button, so a late call opens no prompt for an empty or busy
    // store.
    if (!moveEnabled())
        return;
    // The answer goes to the store the prompt was about, even if this model is given another
    // meanwhile; if that store is destroyed first, the pointer is null and nothing moves.
    QPointer<InstallerStore> store = m_store;
    // The count and amount are read as the prompt opens; the move takes
    // what is ticked when it starts.
    ConfirmPrompt::present(InstallersViewCopy::trashConfirmation(store->selectedCount(), store->selectedBytes()), nullptr,
                           [store](ConfirmPrompt::Choice choice) {
                               if (choice == ConfirmPrompt::Choice::proceed && store)
                                   (void)store->trashSelected();
                           });
}

void InstallersScreenModel::reveal(const QString& path)
{
    if (!m_store)
        return;
    // Only a listed file is shown.
    const QList<InstallerFile>& files = m_store->files();
    if (std::any_of(files.cbegin(), files.cend(), [&](const InstallerFile& file) { return file.path == path; }))
        m_store->reveal({path});
}
