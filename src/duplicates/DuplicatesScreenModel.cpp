/*
 * Turns the state of a DuplicatesStore into the strings, lists and flags a QML screen binds to,
 * and passes the screen's actions back to that store. The getters keep no copy of what they read.
 * An action that alters the store makes it emit its own changed signal, on which the two row
 * models refresh and then changed() tells QML to read the properties again. Without a store the
 * getters fall back to the ready phase, the one-megabyte minimum or empty values. The one piece of
 * interaction state held here is whether this screen has paused the toast, and that has to be
 * given back before the store is let go.
 */
#include "duplicates/DuplicatesScreenModel.h"

#include "duplicates/DuplicatesViewCopy.h"
#include "design/formats/TextCase.h"
#include "duplicates/rules/DuplicatesNaming.h"
#include "platform/FileNameText.h"
#include "platform/SystemSettings.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

namespace {

namespace Copy = DuplicatesViewCopy;

// QML reads each map as an object with title and detail, in the order of the list given. The fixed
// skipped list and the scanning stages share this shape.
QVariantList rows(const QList<Copy::Row>& rows)
{
    QVariantList out;
    for (const Copy::Row& row : rows)
        out << QVariantMap{{QStringLiteral("title"), row.title}, {QStringLiteral("detail"), row.detail}};
    return out;
}

} // namespace

// Both row models are children of the screen, so QObject deletes them with it. They get their
// store from setStore(), not here.
DuplicatesScreenModel::DuplicatesScreenModel(QObject* parent)
    : QObject(parent)
    , revealer([](const QStringList& paths) { TrashService::reveal(paths); })
    , m_groupRows(new DuplicatesGroupRows(DuplicatesGroupRows::Which::visible, this))
    , m_doneRows(new DuplicatesGroupRows(DuplicatesGroupRows::Which::done, this))
{
}

// Ending the hold makes the store publish, so the changed lambda can still run from this body.
// That works because the row models are deleted later, by QObject's own destructor. A store that
// was destroyed first reads as null through the QPointer and is left alone.
DuplicatesScreenModel::~DuplicatesScreenModel()
{
    // Left by the keyboard, the screen never sees the pointer leave its
    // toast: the hold ends with the screen, or Undo would be offered for ever.
    releaseToast();
}

void DuplicatesScreenModel::releaseToast()
{
    // Ends only a hold this screen took. The toastPaused() test matters because setToastPaused()
    // publishes even when the value stays the same.
    if (m_holdsToast && m_store && m_store->toastPaused())
        m_store->setToastPaused(false);
    // Cleared even when the store has gone, so a hold taken on one store is never carried over to
    // the next.
    m_holdsToast = false;
}

// Moves the screen and both row models to another store, or to none with null. Everything tied to
// the old store ends before the new one is connected.
void DuplicatesScreenModel::setStore(DuplicatesStore* store)
{
    if (store == m_store)
        return;
    // Has to run while m_store is still the old store, since the hold is released through that
    // pointer.
    releaseToast();
    // Without this the old store would go on refreshing the rows of a screen that no longer shows
    // it. On the first call the connection is empty and nothing happens.
    disconnect(m_connection);
    m_store = store;
    m_groupRows->setStore(store);
    m_doneRows->setStore(store);
    if (store)
        m_connection = connect(store, &DuplicatesStore::changed, this, [this] {
            // The rows refresh before changed() goes out, so a handler of changed() that looks at
            // them finds them in step with the other properties.
            m_groupRows->refresh();
            m_doneRows->refresh();
            Q_EMIT changed();
        });
    // Sent for a null store too, so the bindings drop to their defaults.
    Q_EMIT changed();
}

QVariantMap DuplicatesScreenModel::text()
{
    // heroScan is fixed to the title of the ready phase, because this map is a constant property;
    // scanTitle() is the one that follows the phase.
    return {{QStringLiteral("stop"), Copy::stopTitle()},
            {QStringLiteral("scanAgain"), Copy::scanAgainTitle()},
            {QStringLiteral("openPrivacySettings"), Copy::openPrivacySettingsTitle()},
            {QStringLiteral("showDetails"), Copy::showDetailsTitle()},
            {QStringLiteral("heroCaption"), Copy::heroCaption()},
            {QStringLiteral("heroTitle"), Copy::heroTitle()},
            {QStringLiteral("heroBody"), Copy::heroBody()},
            {QStringLiteral("heroScan"), Copy::scanTitle(DuplicatesPhase::ready)},
            {QStringLiteral("lookIn"), Copy::lookIn()},
            {QStringLiteral("addFolder"), Copy::addFolderTitle()},
            {QStringLiteral("minimumTitle"), Copy::minimumTitle()},
            {QStringLiteral("externalHint"), Copy::externalHint()},
            {QStringLiteral("scanningFigure"), Copy::scanningFigure()},
            {QStringLiteral("scanningNote"), Copy::scanningNote()},
            {QStringLiteral("whatWasSkipped"), Copy::whatWasSkippedTitle()},
            {QStringLiteral("alwaysSkippedCaption"), Copy::alwaysSkippedCaption()},
            {QStringLiteral("alwaysSkipped"), rows(Copy::alwaysSkipped())},
            {QStringLiteral("clearSearch"), Copy::clearSearchTitle()},
            {QStringLiteral("headers"), Copy::tableHeaders()},
            {QStringLiteral("searchPrompt"), Copy::searchPrompt()},
            {QStringLiteral("cancel"), Copy::cancelTitle()},
            {QStringLiteral("moveToTrash"), Copy::moveToTrashTitle()},
            {QStringLiteral("successCaption"), Copy::successCaption()},
            {QStringLiteral("done"), Copy::doneTitle()},
            {QStringLiteral("showInTrash"), Copy::showInTrashTitle()},
            {QStringLiteral("undo"), Copy::undoTitle()},
            {QStringLiteral("footerNote"), Copy::footerNote()},
            // The chooser's own title.
            {QStringLiteral("chooserTitle"), QStringLiteral("Add Folder")}};
}

QString DuplicatesScreenModel::pane() const
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a phase is added. Ready, which also stands for no store, leaves the switch and takes
    // the return below.
    switch (has() ? m_store->phase() : DuplicatesPhase::ready) {
    case DuplicatesPhase::scanning: return QStringLiteral("scanning");
    case DuplicatesPhase::empty: return QStringLiteral("empty");
    case DuplicatesPhase::results:
    case DuplicatesPhase::partial: return QStringLiteral("results");
    case DuplicatesPhase::ready: break;
    }
    return QStringLiteral("ready");
}

bool DuplicatesScreenModel::scanning() const
{
    return has() && m_store->phase() == DuplicatesPhase::scanning;
}

QString DuplicatesScreenModel::scanTitle() const
{
    return Copy::scanTitle(has() ? m_store->phase() : DuplicatesPhase::ready);
}

// Stays true during a scan, since the store's actionDisabled() is false then. Otherwise it takes
// at least one folder that is both included and present: a single included folder that is missing
// gives false.
bool DuplicatesScreenModel::scanEnabled() const
{
    return has() && !m_store->actionDisabled();
}

// Counts groups(), not visibleGroups(), which is the list the search narrows.
QString DuplicatesScreenModel::partialBanner() const
{
    return has() && m_store->phase() == DuplicatesPhase::partial ? Copy::partialBanner(m_store->groups().size())
                                                                 : QString();
}

bool DuplicatesScreenModel::showsOpenPrivacySettings() const
{
    return SystemSettings::available() && !unreadableBanner().isEmpty();
}

// Worked out from the skips at each read. Only skips marked unreadable count: three of them give a
// line with the number 3 and the path of the first, none gives an empty string. The store's
// apply() sets its own banner to this same line.
QString DuplicatesScreenModel::unreadableBanner() const
{
    return has() ? DuplicatesStore::unreadableLine(m_store->skips()) : QString();
}

// Held back while a scan runs, so a message from before it does not stand over the scanning pane.
// offersDetails() judges this text and so sees an empty one then.
QString DuplicatesScreenModel::storeBanner() const
{
    return has() && m_store->phase() != DuplicatesPhase::scanning ? m_store->banner() : QString();
}

bool DuplicatesScreenModel::offersDetails() const
{
    return Copy::offersDetails(storeBanner());
}

QStringList DuplicatesScreenModel::changedNames() const
{
    QStringList names;
    // m_store is used here with no check of its own. This relies on offersDetails() being false
    // for an empty banner, which is what a screen without a store has.
    if (offersDetails() && m_store->showsChangedPaths())
        for (const QString& path : m_store->changedPaths())
            names << TextCase::oneLine(DuplicatesNaming::lastComponent(path));
    return names;
}

QVariantList DuplicatesScreenModel::chips() const
{
    QVariantList out;
    if (!has())
        return out;
    // The path goes out unaltered because toggleFolder() and removeFolder() find their folder by
    // comparing it exactly. Only the name is put on one line for display.
    for (const DuplicatesFolder& folder : m_store->folders())
        out << QVariantMap{{QStringLiteral("path"), folder.path},
                           {QStringLiteral("title"), Copy::chipTitle(folder)},
                           {QStringLiteral("name"), TextCase::oneLine(folder.name)},
                           {QStringLiteral("included"), folder.included},
                           {QStringLiteral("value"), Copy::chipValue(folder)},
                           {QStringLiteral("removable"), Copy::offersRemove(folder)},
                           {QStringLiteral("removeLabel"), Copy::removeLabel(folder)}};
    return out;
}

// The labels keep the order of kDuplicateMinimums, which minimumIndex() and chooseMinimum() count
// by. Sorting them here would make the picker set the wrong minimum.
QStringList DuplicatesScreenModel::minimumLabels()
{
    QStringList labels;
    for (const DuplicateMinimum minimum : kDuplicateMinimums)
        labels << Copy::minimumLabel(minimum);
    return labels;
}

int DuplicatesScreenModel::minimumIndex() const
{
    const DuplicateMinimum minimum = has() ? m_store->minimum() : DuplicateMinimum::oneMegabyte;
    // The distance from the start is the picker's index: the second entry gives 1. A value not in
    // the list would give the list's size, one past the last label.
    return int(std::find(kDuplicateMinimums.begin(), kDuplicateMinimums.end(), minimum) - kDuplicateMinimums.begin());
}

QString DuplicatesScreenModel::minimumLabel() const
{
    return Copy::minimumLabel(has() ? m_store->minimum() : DuplicateMinimum::oneMegabyte);
}

// An external folder that is switched off gets no note, while missingNotes() speaks of missing
// folders whether included or not.
QStringList DuplicatesScreenModel::externalNotes() const
{
    QStringList notes;
    if (has())
        for (const DuplicatesFolder& folder : m_store->folders())
            if (folder.external && folder.included)
                notes << Copy::externalNote(folder, m_store->startupDisk());
    return notes;
}

QStringList DuplicatesScreenModel::missingNotes() const
{
    QStringList notes;
    if (has())
        for (const DuplicatesFolder& folder : m_store->folders())
            if (folder.missing)
                notes << Copy::missingNote(folder);
    return notes;
}

QString DuplicatesScreenModel::notice() const
{
    return has() ? m_store->notice() : QString();
}

QString DuplicatesScreenModel::scanningCaption() const
{
    return Copy::scanningCaption(has() ? m_store->folders() : QList<DuplicatesFolder>());
}

QString DuplicatesScreenModel::scanningSpoken() const
{
    return Copy::scanningSpoken(has() ? m_store->groups().size() : 0);
}

QVariantList DuplicatesScreenModel::stages() const
{
    return rows(Copy::stages(has() ? m_store->minimum() : DuplicateMinimum::oneMegabyte));
}

QString DuplicatesScreenModel::emptyTitle() const
{
    return has() ? Copy::emptyTitle(m_store->minimum(), m_store->folders()) : QString();
}

QString DuplicatesScreenModel::checkedLine() const
{
    // scannedAt() has no value until a report has landed, so it is tested before it is
    // dereferenced. apply() stamps it in UTC.
    return has() && m_store->scannedAt() ? Copy::checkedLine(*m_store->scannedAt(), m_store->listed()) : QString();
}

// Not simply the opposite of hasOutcome(): without a store both are false.
bool DuplicatesScreenModel::showsSummary() const
{
    return has() && !m_store->outcome();
}

bool DuplicatesScreenModel::hasOutcome() const
{
    return has() && m_store->outcome().has_value();
}

QString DuplicatesScreenModel::summaryCaption() const
{
    return Copy::summaryCaption(has() ? m_store->phase() : DuplicatesPhase::ready);
}

QString DuplicatesScreenModel::summaryFigure() const
{
    // The store answers 0 bytes outside the results and partial phases, so the figure means
    // something only in those two.
    return has() ? Copy::summaryFigure(m_store->reclaimableBytes(), m_store->groups().size()) : QString();
}

QString DuplicatesScreenModel::summaryScope() const
{
    return has() ? Copy::summaryScope(m_store->folders(), m_store->minimum()) : QString();
}

QString DuplicatesScreenModel::scanTime() const
{
    return has() && m_store->scannedAt() ? Copy::scanTime(m_store->phase(), *m_store->scannedAt()) : QString();
}

QStringList DuplicatesScreenModel::skippedLines() const
{
    return Copy::skippedLines(has() ? m_store->skips() : QList<DuplicateSkip>());
}

QString DuplicatesScreenModel::noMatches() const
{
    // The query is tested as typed, but visibleGroups() trims it. A query of two spaces therefore
    // matches every group that is not done, and this line stays empty as long as one such group is
    // left.
    return has() && !m_store->query().isEmpty() && m_store->visibleGroups().isEmpty() ? Copy::noMatches(m_store->query())
                                                                                      : QString();
}

// A group is done once it is settled and has fewer than two members: one member left puts it here,
// two keep it in the table.
bool DuplicatesScreenModel::showsDone() const
{
    return has() && !m_store->doneGroups().isEmpty();
}

bool DuplicatesScreenModel::showsPanel() const
{
    // selectedGroup() falls back to the first visible group when the selection matches none, so an
    // open panel goes away only when there is no group at all to put in it.
    return has() && m_store->panelOpen() && m_store->selectedGroup().has_value();
}

QString DuplicatesScreenModel::doneHeader() const
{
    return has() ? Copy::doneHeader(m_store->doneGroups().size()) : QString();
}

bool DuplicatesScreenModel::offersSearch() const
{
    return has() && m_store->offersSearch();
}

QString DuplicatesScreenModel::query() const
{
    return has() ? m_store->query() : QString();
}

QString DuplicatesScreenModel::successFigure() const
{
    // hasOutcome() covers both the store and the optional, so the outcome can be dereferenced. The
    // sheet getters lean on sheetPresented() in the same way.
    return hasOutcome() ? Copy::successFigure(m_store->outcome()->bytes) : QString();
}

QString DuplicatesScreenModel::successLine() const
{
    return hasOutcome() ? Copy::successLine(m_store->outcome()->copies, m_store->outcome()->groups) : QString();
}

QString DuplicatesScreenModel::cloneNote() const
{
    return hasOutcome() ? m_store->outcome()->cloneNote.value_or(QString()) : QString();
}

QString DuplicatesScreenModel::sheetTitle() const
{
    return sheetPresented() ? m_store->sheet()->title : QString();
}

QString DuplicatesScreenModel::sheetSubtitle() const
{
    return sheetPresented() ? m_store->sheet()->subtitle : QString();
}

QStringList DuplicatesScreenModel::sheetLines() const
{
    return sheetPresented() ? m_store->sheet()->lines : QStringList();
}

QVariantList DuplicatesScreenModel::sheetPaths() const
{
    QVariantList out;
    if (sheetPresented())
        for (const QString& path : m_store->sheet()->paths)
            out << QVariantMap{{QStringLiteral("shown"), TextCase::oneLine(path)}, {QStringLiteral("spoken"), path}};
    return out;
}

bool DuplicatesScreenModel::sheetShowsPaths() const
{
    return sheetPresented() && m_store->sheet()->showsPaths;
}

QString DuplicatesScreenModel::sheetDisclosure() const
{
    return sheetPresented() ? Copy::showPaths(m_store->sheet()->paths.size()) : QString();
}

QString DuplicatesScreenModel::toast() const
{
    // No toast and a toast with empty text look alike here; hasToast() tells them apart.
    return has() ? m_store->toast().value_or(QString()) : QString();
}

bool DuplicatesScreenModel::offersUndo() const
{
    return hasToast() && !m_store->undoItems().isEmpty();
}

QString DuplicatesScreenModel::footerHint() const
{
    return Copy::footerHint(has() ? m_store->phase() : DuplicatesPhase::ready);
}

bool DuplicatesScreenModel::sheetPresented() const
{
    return has() && m_store->sheet().has_value();
}

bool DuplicatesScreenModel::hasToast() const
{
    return has() && m_store->toast().has_value();
}

QString DuplicatesScreenModel::guardPath() const
{
    return has() && m_store->guardAlert() ? m_store->guardAlert()->path : QString();
}

// ---- Actions -------------------------------------------------------------------

void DuplicatesScreenModel::appeared()
{
    // The store may look for the folders on a pool thread, so their marks can change after this
    // returns, with a later changed().
    if (has())
        m_store->refreshFolders();
}

void DuplicatesScreenModel::scan()
{
    // scanEnabled() alone is not enough, as it is true during a scan as well; the second test
    // keeps a running scan from being started over.
    if (scanEnabled() && !scanning())
        m_store->scan();
}

void DuplicatesScreenModel::stopScan()
{
    if (has() && m_store->hasScanTask())
        m_store->cancelScan();
}

void DuplicatesScreenModel::toggleFolder(const QString& path)
{
    // Needs no test for a running scan, because the store's toggleIncluded() refuses one itself.
    if (has())
        m_store->toggleIncluded(path);
}

void DuplicatesScreenModel::removeFolder(const QString& path)
{
    // The store's removeFolder() has no such refusal, so the list is kept still during a scan from
    // here.
    if (has() && !scanning())
        m_store->removeFolder(path);
}

void DuplicatesScreenModel::addFolder(const QUrl& folder)
{
    if (has() && !scanning() && folder.isLocalFile() && !folder.toLocalFile().isEmpty())
        m_store->addFolder(folder.toLocalFile());
}

void DuplicatesScreenModel::chooseMinimum(int index)
{
    // The range is checked on the signed index, before the cast below would turn a negative one
    // into a huge position.
    if (!has() || scanning() || index < 0 || index >= int(kDuplicateMinimums.size()))
        return;
    m_store->setMinimum(kDuplicateMinimums[std::size_t(index)]);
    // setMinimum() only changes memory and publishes; without this call the choice would be gone
    // at the next load.
    m_store->save();
}

void DuplicatesScreenModel::showDetails()
{
    if (offersDetails())
        m_store->setShowsChangedPaths(true);
}

void DuplicatesScreenModel::openPrivacySettings()
{
    SystemAccess::openPrivacySettings();
}

void DuplicatesScreenModel::clearSearch()
{
    if (has())
        m_store->setQuery(QString());
}

void DuplicatesScreenModel::escape()
{
    if (has())
        m_store->escape();
}

void DuplicatesScreenModel::dismissSheet()
{
    // When a button has already ended the sheet, a closing reported afterwards finds none and
    // sends no second answer to the store.
    if (has() && m_store->sheet())
        (void)m_store->confirmChoice(DuplicatesConfirmKey::escape);
}

void DuplicatesScreenModel::select(const QString& groupId)
{
    if (!has())
        return;
    // Each of these two calls publishes, so changed() goes out twice, the first time with the
    // alert still set.
    m_store->setSelection(groupId);
    m_store->setGuardAlert(std::nullopt);
}

void DuplicatesScreenModel::search(const QString& text)
{
    if (has())
        m_store->setQuery(text);
}

void DuplicatesScreenModel::cancelSheet()
{
    if (sheetPresented())
        (void)m_store->confirmChoice(DuplicatesConfirmKey::cancel);
}

void DuplicatesScreenModel::confirmMove()
{
    if (sheetPresented())
        (void)m_store->confirmChoice(DuplicatesConfirmKey::confirmMove);
}

void DuplicatesScreenModel::showSheetPaths(bool shows)
{
    if (has())
        m_store->setShowsPaths(shows);
}

void DuplicatesScreenModel::closeOutcome()
{
    if (has())
        m_store->setOutcome(std::nullopt);
}

void DuplicatesScreenModel::showInTrash()
{
    // The list must not be empty for last(), and calling an empty std::function would throw, so
    // both are tested first.
    if (has() && !m_store->undoItems().isEmpty() && revealer)
        revealer({FileNameText::shown(m_store->undoItems().last().trashed)});
}

void DuplicatesScreenModel::undo()
{
    // Asked again at the click, since the toast can run out between being drawn and being pressed.
    if (offersUndo())
        (void)m_store->undo();
}

void DuplicatesScreenModel::pauseToast(bool paused)
{
    if (!has())
        return;
    // Noted even when the store is already paused, so that releaseToast() knows this screen has a
    // hold to end.
    m_holdsToast = paused;
    // Setting the same value again would publish and refresh the whole screen for nothing.
    if (m_store->toastPaused() != paused)
        m_store->setToastPaused(paused);
}
