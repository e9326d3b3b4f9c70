/*
 * Turns the state of one CleanStore into texts and enabled flags, and turns button presses into
 * store calls. The getters compute from the store on each read; relayed store signals tell
 * bindings when to read again. Without a store they fall back to empty texts, false flags or zero
 * figures, and the actions that need one do nothing. Cleaning goes through a prompt first, and its
 * answer, not the press, starts the work. The expanded kinds and the disk access flag belong to
 * the screen and are held here.
 */
#include "junk/CleanScreenModel.h"

#include "engine/BrandCopy.h"
#include "platform/SignalRelay.h"
#include "platform/SystemSettings.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashEmptyCopy.h"
#include "system/trash/TrashService.h"

#include <QClipboard>
#include <QGuiApplication>

CleanScreenModel::CleanScreenModel(QObject* parent) : QObject(parent) {}

void CleanScreenModel::setStore(CleanStore* store)
{
    if (m_store == store)
        return;
    m_store = store;
    // All these signals end in the one textsChanged, so any of them makes every dependent text and
    // flag be read again.
    relaySignals(m_connections, store,
                 {&CleanStore::phaseChanged, &CleanStore::planChanged, &CleanStore::selectionChanged,
                  &CleanStore::outcomeChanged, &CleanStore::dryRunChanged, &CleanStore::trashChanged,
                  &CleanStore::emptyNoticeChanged},
                 this, &CleanScreenModel::textsChanged);
    // The transcript has its own connections and signal because its getter must not be repeated
    // needlessly: a tick or a Trash update does not trigger it.
    relaySignals(m_transcriptConnections, store, {&CleanStore::planChanged, &CleanStore::showTranscriptChanged}, this,
                 &CleanScreenModel::transcriptTextChanged);
    // A newly set store has not signalled anything yet, so all three go out by hand; without them
    // bindings would keep the previous store's values.
    Q_EMIT storeChanged();
    Q_EMIT textsChanged();
    Q_EMIT transcriptTextChanged();
}

void CleanScreenModel::setFullDiskAccessDenied(bool denied)
{
    if (m_fullDiskAccessDenied == denied)
        return;
    m_fullDiskAccessDenied = denied;
    Q_EMIT fullDiskAccessDeniedChanged();
}

// ---- Texts --------------------------------------------------------------------

QString CleanScreenModel::moveButtonTitle() const
{
    return m_store ? CleanViewCopy::moveButtonTitle(m_store->dryRun(), m_store->selectedBytes()) : QString();
}

QString CleanScreenModel::subtitle() const
{
    return m_store ? CleanViewCopy::subtitle(m_store->itemCount(), m_store->categoryCount(), m_store->reviewBytes())
                   : QString();
}

QString CleanScreenModel::safetyNote() const
{
    return CleanViewCopy::safetyNote(m_store ? m_store->protectedCount() : 0);
}

QString CleanScreenModel::trashLine() const
{
    if (!m_store)
        return {};
    return CleanViewCopy::trashLine(m_store->trashPermission(), m_store->emptyingTrash(), m_store->trashCount(),
                                    m_store->trashBytes(), m_store->trashPlace());
}

QString CleanScreenModel::trashButton() const
{
    if (!m_store)
        return {};
    return CleanViewCopy::trashButton(m_store->trashPermission(), m_store->trashBlocked(), m_store->trashCount());
}

QString CleanScreenModel::settingsButton() const
{
    return m_store ? CleanViewCopy::settingsButton(m_store->trashPermission(), opensSystemSettings()) : QString();
}

QString CleanScreenModel::trashHelper() const
{
    return m_store ? CleanViewCopy::trashHelper(m_store->trashBytes()) : QString();
}

bool CleanScreenModel::showsTrashEyebrow() const
{
    return m_store && m_store->trashCount() >= 1;
}

QString CleanScreenModel::emptyTrashAccessLabel() const
{
    if (!m_store)
        return {};
    return TrashEmptyCopy::accessLabel(m_store->trashCount(), CleanViewCopy::roundedBytes(m_store->trashBytes()));
}

QString CleanScreenModel::transcriptText() const
{
    // Rebuilt only while the card is open: each rebuild writes the withheld
    // lines to standard error again.
    if (!m_store || !m_store->showTranscript())
        return {};
    return BrandCopy::customerTranscript(m_store->transcript(), BrandCopy::logHiddenLine);
}

bool CleanScreenModel::showsNoticeDetail() const
{
    // The detail text gives way to the list of leftovers: one entry in emptyLeft is enough to hide
    // it.
    return m_store && !m_store->emptyNoticeDetailText().isEmpty() && m_store->emptyLeft().isEmpty();
}

bool CleanScreenModel::moveEnabled() const
{
    if (!m_store)
        return false;
    // The flags for cleaning and emptying are tested beside the phase, so a ready phase alone does
    // not enable the button.
    const LoadPhase::Kind kind = m_store->phase().kind();
    return m_store->didScan() && m_store->hasCleanRequest() && kind != LoadPhase::Kind::scanning
        && kind != LoadPhase::Kind::working && !m_store->emptyingTrash() && !m_store->cleaning();
}

bool CleanScreenModel::emptyTrashEnabled() const
{
    if (!m_store)
        return false;
    // Ticked items play no part here, so emptying stays possible with nothing selected, but not
    // during a scan, a clean or another emptying.
    const LoadPhase::Kind kind = m_store->phase().kind();
    return !m_store->emptyingTrash() && kind != LoadPhase::Kind::scanning && kind != LoadPhase::Kind::working
        && !m_store->cleaning();
}

bool CleanScreenModel::showsEmptyState() const
{
    // Zero items count only in the ready phase, so the empty state does not appear while a scan is
    // still running.
    return m_store && m_store->itemCount() == 0 && m_store->phase() == LoadPhase::ready();
}

bool CleanScreenModel::showsCompletionFigure() const
{
    return m_store && m_store->cleanCompleted() && m_store->reclaimedBytes() > 0;
}

bool CleanScreenModel::canCancel() const
{
    // A scan cannot be cancelled from here: the working phase alone qualifies.
    return m_store && m_store->phase().kind() == LoadPhase::Kind::working;
}

CleanViewCopy::Readout CleanScreenModel::readout() const
{
    if (!m_store)
        return {};
    CleanViewCopy::ReadoutInput input;
    // The input borrows the store's plan instead of copying it, so it must not be kept beyond this
    // call.
    input.plan = &m_store->plan();
    input.dryRun = m_store->dryRun();
    input.offersShowInTrash = m_store->offersShowInTrash();
    input.trashPermission = m_store->trashPermission();
    input.emptyingTrash = m_store->emptyingTrash();
    input.trashCount = m_store->trashCount();
    input.trashBytes = m_store->trashBytes();
    input.trashPlace = m_store->trashPlace();
    input.trashBlocked = m_store->trashBlocked();
    input.emptyNoticeTitle = m_store->emptyNoticeTitle();
    input.opensSystemSettings = opensSystemSettings();
    return CleanViewCopy::readout(input);
}

ConfirmPrompt::Request CleanScreenModel::cleanConfirmRequest() const
{
    const bool dryRun = m_store && m_store->dryRun();
    // Used as the plan when there is no store; being static, it outlives the reference bound to
    // it.
    static const SystemJunkPlan kEmpty;
    const SystemJunkPlan& plan = m_store ? m_store->plan() : kEmpty;
    return ConfirmPrompt::Request{CleanViewCopy::confirmTitle(dryRun, m_store ? m_store->selectedBytes() : 0),
                                  CleanViewCopy::confirmMessage(dryRun, plan), CleanViewCopy::confirmAction(dryRun),
                                  ConfirmPrompt::Style::warning,
                                  dryRun ? ConfirmPrompt::Tint::standard : ConfirmPrompt::Tint::destructive};
}

ConfirmPrompt::Request CleanScreenModel::runtimeConfirmRequest(const SystemJunkRuntimePrompt& prompt)
{
    // The shared prompt always puts Cancel first as the default and gives the
    // destructive button no key, which is what every runtime prompt asks.
    return ConfirmPrompt::Request{prompt.title, prompt.message, prompt.destructiveTitle,
                                  ConfirmPrompt::Style::warning, ConfirmPrompt::Tint::destructive};
}

// ---- Actions ---------------------------------------------------------------------

void CleanScreenModel::appeared()
{
    if (!m_store)
        return;
    // Any phase but idle keeps the existing plan, so coming back to the screen does not scan
    // again.
    if (m_store->phase() == LoadPhase::idle())
        (void)m_store->scan();
    (void)m_store->reloadTrash();
}

void CleanScreenModel::rescan()
{
    if (m_store)
        (void)m_store->scan();
}

void CleanScreenModel::moveToTrash()
{
    // QML can call this whatever the button shows, so the conditions are tested again.
    if (!moveEnabled())
        return;
    // The callbacks hold their own weak pointer because the answer may come after the store is
    // gone; it is then null and the answer is dropped.
    QPointer<CleanStore> store = m_store;
    if (!store->dryRun()) {
        // A dry run skips this branch and gets the standard prompt even with runtimes ticked. In a
        // real clean the runtime prompt replaces the standard one, so the user is asked once.
        if (const std::optional<SystemJunkRuntimePrompt> prompt = store->plan().runtimePrompt()) {
            ConfirmPrompt::present(runtimeConfirmRequest(*prompt), nullptr, [store](ConfirmPrompt::Choice choice) {
                // clean(true) is reached only through this prompt; the standard one below passes
                // false.
                if (choice == ConfirmPrompt::Choice::proceed && store)
                    (void)store->clean(true);
            });
            return;
        }
    }
    ConfirmPrompt::present(cleanConfirmRequest(), nullptr, [store](ConfirmPrompt::Choice choice) {
        if (choice == ConfirmPrompt::Choice::proceed && store)
            (void)store->clean(false);
    });
}

void CleanScreenModel::cancel()
{
    // Raises a flag on the store and returns; nothing is stopped at this point.
    if (canCancel())
        m_store->setCancelRequested(true);
}

void CleanScreenModel::emptyTrash()
{
    if (emptyTrashEnabled())
        (void)m_store->beginEmpty();
}

void CleanScreenModel::toggleExpanded(const QString& kind)
{
    // removeOne reports whether it found the kind, so one call both tests and removes: a kind that
    // is open is taken out, and the next press appends it again.
    if (!m_expanded.removeOne(kind))
        m_expanded.append(kind);
    Q_EMIT expandedKindsChanged();
}

void CleanScreenModel::reveal(const QString& path)
{
    TrashService::reveal({path});
}

void CleanScreenModel::copyPath(const QString& path)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(path);
    }
}

void CleanScreenModel::showInTrash()
{
    if (m_store && m_store->offersShowInTrash())
        TrashService::reveal(m_store->landedTrashPaths());
}

void CleanScreenModel::showEmptyLeftovers()
{
    if (m_store)
        m_store->showEmptyLeftovers();
}

bool CleanScreenModel::opensSystemSettings()
{
    return SystemSettings::available();
}

void CleanScreenModel::openPrivacySettings()
{
    SystemAccess::openPrivacySettings();
}
