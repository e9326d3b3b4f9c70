// What the screen shows, worked out from the store on every read: the
// toolbar, the list pane, the detail pane and the consent prompt's texts.

#include "uninstall/UninstallScreenModel.h"

#include "design/AppIcon.h"
#include "design/ConfirmPrompt.h"
#include "design/formats/ByteFormat.h"
#include "junk/CleanCopy.h"
#include "junk/rules/RunningAppProbe.h"
#include "leftovers/AppUsage.h"
#include "leftovers/PrivacyResetHistory.h"
#include "platform/Afterwards.h"
#include "platform/DefaultApplication.h"
#include "platform/SystemSettings.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"
#include "system/trash/TrashService.h"

#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

// ---- Toolbar -------------------------------------------------------------------------------------------------

int UninstallScreenModel::modeIndex() const
{
    // The enumerator's value is handed out as the toolbar index, so the order of the Mode
    // enumerators has to match the order of modeTitles().
    return int(mode());
}

int UninstallScreenModel::filterIndex() const
{
    // The same cast as in modeIndex(): the store's filter values have to follow the order of
    // filterTitles(). Without a store the first filter shows as picked.
    return m_store ? int(m_store->filter()) : 0;
}

bool UninstallScreenModel::showsFilter() const
{
    return mode() != UninstallViewCopy::Mode::leftovers;
}

QString UninstallScreenModel::searchText() const
{
    return m_store ? m_store->searchText() : QString();
}

QString UninstallScreenModel::searchPrompt() const
{
    // Counts the store's whole list, not the rows left after a search, so the number does not
    // shrink while the user types.
    return UninstallViewCopy::searchPrompt(m_store ? int(m_store->apps().size()) : 0);
}

bool UninstallScreenModel::hasPill() const
{
    return m_store && !m_store->selection().isEmpty();
}

QString UninstallScreenModel::pillText() const
{
    // hasPill() also tests m_store, so the store is read here only when there is one.
    return hasPill() ? UninstallViewCopy::pill(int(m_store->selection().size()), m_store->selectedBytes()) : QString();
}

// The button title, the prompt's title and message, and proceedAction() all go through here, so
// they agree as long as the store and the running facts do not change between the reads.
UninstallViewCopy::Situation UninstallScreenModel::situation() const
{
    return UninstallViewCopy::situation(forceWaiting(), selectionRuns());
}

QString UninstallScreenModel::trashTitle() const
{
    return UninstallViewCopy::trashTitle(situation());
}

bool UninstallScreenModel::trashEnabled() const
{
    return m_store && !m_store->selection().isEmpty() && !m_store->isBusy() && !m_store->passRunning();
}

// ---- List pane -------------------------------------------------------------------------------------------------

LoadPhase UninstallScreenModel::phase() const
{
    return m_store ? m_store->phase() : LoadPhase::idle();
}

bool UninstallScreenModel::busy() const
{
    return phase().isBusy();
}

QString UninstallScreenModel::listState() const
{
    // Listed applications win over both busy and failed. With 12 applications held and a rescan
    // that fails, the list stays up and the failure is told by bannerText(); only an empty list
    // reaches the states below.
    if (m_store && !m_store->apps().isEmpty())
        return QStringLiteral("list");
    if (busy())
        return QStringLiteral("none");
    return phase().isFailed() ? QStringLiteral("failed") : QStringLiteral("empty");
}

bool UninstallScreenModel::showsLeftoverLine() const
{
    return mode() == UninstallViewCopy::Mode::leftovers;
}

QString UninstallScreenModel::leftoverLine() const
{
    if (!m_store)
        return {};
    return CleanCopy::leftoverLine(m_store->totalBytes(), int(m_store->apps().size()));
}

QString UninstallScreenModel::bannerText() const
{
    // One banner, three sources, in order of precedence: a confirmed pass that did not start hides
    // a failure message, and a failure hides the store's status note. An empty string means there
    // is nothing to tell.
    if (m_termsChanged)
        return UninstallViewCopy::termsChanged();
    if (phase().isFailed())
        return phase().message();
    return m_store ? m_store->statusNote().value_or(QString()) : QString();
}

QString UninstallScreenModel::resultText() const
{
    return m_store ? m_store->lastResult().value_or(QString()) : QString();
}

QString UninstallScreenModel::resultKind() const
{
    // A result of one line that moved something moved everything chosen.
    const QString text = resultText();
    // The kind is read from the wording, so it depends on how the store phrases its result. "Moved
    // 3 apps" gives "success"; the same text with a second line gives "info", and so does an empty
    // result. Rewording or translating the opening "Moved " would turn every result into "info".
    return text.startsWith(QLatin1String("Moved ")) && !text.contains(QLatin1Char('\n')) ? QStringLiteral("success")
                                                                                          : QStringLiteral("info");
}

QString UninstallScreenModel::emptySymbol() const
{
    return phase().isFailed() ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("square.dashed");
}

QString UninstallScreenModel::emptyTitle() const
{
    return phase().isFailed() ? UninstallViewCopy::failedTitle() : UninstallViewCopy::emptyTitle(mode());
}

QString UninstallScreenModel::emptyDetail() const
{
    // The failure message comes before the status note, as in bannerText(), but the changed-terms
    // text is left to the banner alone.
    if (phase().isFailed())
        return phase().message();
    if (m_store && m_store->statusNote())
        return *m_store->statusNote();
    return UninstallViewCopy::emptyDetail(mode());
}

// Looks the focus up among the rows as shown, so an application that is focused but filtered out
// of the list gives -1. With the focused key in the third row the answer is 2.
int UninstallScreenModel::focusedRow() const
{
    if (!m_store || !m_store->focused())
        return -1;
    // Rows are matched by the application's id, so whatever fills Row::key has to use that same
    // id.
    const QString key = m_store->focused()->id();
    const QList<UninstallAppRows::Row>& rows = m_rows->rows();
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

bool UninstallScreenModel::showsNoMatch() const
{
    // Tells a search or filter that hides everything from a store that holds nothing: 40
    // applications and 0 rows is no match, 0 applications is the empty state. It reads m_rows as
    // well as the store, so the rows have to be rebuilt before changed() is emitted.
    return m_store && !m_store->apps().isEmpty() && m_rows->count() == 0;
}

bool UninstallScreenModel::checkboxesEnabled() const
{
    // Ticks are also held while the consent prompt is up, so the checkboxes cannot alter the
    // selection its texts describe. The leftover checkboxes follow this same answer.
    return m_store && !m_store->locksSelection() && !m_presentingConsent;
}

// ---- Detail pane -------------------------------------------------------------------------------------------------

bool UninstallScreenModel::showsPrivacyMessage() const
{
    // Tests that a message is present, not what it says. One that is still held by the store stays
    // hidden outside reset mode.
    return mode() == UninstallViewCopy::Mode::reset && m_store && m_store->privacyResetMessage();
}

QString UninstallScreenModel::privacyMessage() const
{
    return m_store ? m_store->privacyResetMessage().value_or(QString()) : QString();
}

QString UninstallScreenModel::privacyKind() const
{
    return m_store && m_store->privacyResetFailed() ? QStringLiteral("warning") : QStringLiteral("success");
}

bool UninstallScreenModel::showsPrivacyReset() const
{
    // Only hands back the stored flag; the reading behind it belongs to checkPrivacyReset(), which
    // keeps it off this often-read getter.
    return m_showsPrivacyReset;
}

QString UninstallScreenModel::detailState() const
{
    // A focused application wins even when the last load failed. Unlike listState() there is no
    // separate busy state, so a first load with nothing listed reads as "empty".
    if (m_store && m_store->focused())
        return QStringLiteral("app");
    if (m_store && !m_store->apps().isEmpty())
        return QStringLiteral("select");
    return phase().isFailed() ? QStringLiteral("failed") : QStringLiteral("empty");
}

QString UninstallScreenModel::detailSymbol() const
{
    return detailState() == u"failed" ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("square.dashed");
}

QString UninstallScreenModel::detailTitle() const
{
    const QString state = detailState();
    if (state == u"select")
        return UninstallViewCopy::selectTitle();
    return state == u"failed" ? UninstallViewCopy::failedTitle() : UninstallViewCopy::emptyTitle(mode());
}

QString UninstallScreenModel::detailText() const
{
    const QString state = detailState();
    if (state == u"select")
        return UninstallViewCopy::selectDetail();
    // Failure is tested before the status note, so a note cannot hide why the load failed.
    if (state == u"failed")
        return phase().message();
    if (m_store && m_store->statusNote())
        return *m_store->statusNote();
    return UninstallViewCopy::emptyDetail(mode());
}

QString UninstallScreenModel::focusedName() const
{
    return m_store && m_store->focused() ? UninstallViewCopy::oneLine(m_store->focused()->name) : QString();
}

QString UninstallScreenModel::identityLine() const
{
    if (!m_store || !m_store->focused())
        return {};
    return UninstallViewCopy::identityLine(m_store->focused()->bundleId, m_store->focused()->version);
}

QString UninstallScreenModel::focusedMonogram() const
{
    return m_store && m_store->focused() ? m_store->focused()->monogram() : QString();
}

int UninstallScreenModel::focusedTint() const
{
    return AppIcon::tintIndex(m_store && m_store->focused() ? m_store->focused()->bundleId : QString());
}

bool UninstallScreenModel::lastUsedUnused() const
{
    // An application with no known last use is not called unused.
    if (!m_store || !m_store->focused() || !m_store->focused()->lastUsedDate)
        return false;
    // The comparison is strict: a last use exactly at the cutoff still counts as used.
    return *m_store->focused()->lastUsedDate < AppUsage::unusedCutoff();
}

QString UninstallScreenModel::lastUsedLine() const
{
    if (!m_store || !m_store->focused() || !m_store->focused()->lastUsedDate)
        return {};
    return UninstallViewCopy::lastUsedLine(m_store->focused()->lastUsedLabel(), lastUsedUnused());
}

QString UninstallScreenModel::runningKind() const
{
    if (!m_store || !m_store->focused())
        return QStringLiteral("none");
    const ZiveApp& focused = *m_store->focused();
    // Tested before isRunning(), because an application that may be force quit can still be
    // running and would otherwise be shown as merely "running".
    if (m_store->forceEligible().contains(focused.id()))
        return QStringLiteral("force");
    return isRunning(focused) ? QStringLiteral("running") : QStringLiteral("none");
}

QString UninstallScreenModel::runningNotice() const
{
    const QString kind = runningKind();
    // Either kind other than "none" implies a store and a focused application, which is why both
    // are dereferenced below without a test.
    if (kind == u"force")
        return UninstallStore::forceQuitMessage(m_store->namesToForceQuit({*m_store->focused()}, m_running));
    if (kind == u"running")
        return UninstallViewCopy::runningNotice(m_store->focused()->name);
    return {};
}

bool UninstallScreenModel::showsAdministrator() const
{
    return m_store && m_store->focused() && m_store->showsAdministratorFallback(*m_store->focused());
}

bool UninstallScreenModel::showsAutomationHint() const
{
    return m_store && m_store->focused() && m_store->showsFinderAutomationHint(*m_store->focused());
}

bool UninstallScreenModel::hasPreview() const
{
    // The guard for every preview text below: true means both the store and its preview can be
    // dereferenced.
    return m_store && m_store->preview().has_value();
}

QString UninstallScreenModel::workingOutText() const
{
    return UninstallViewCopy::workingOut(focusedName());
}

QVariantList UninstallScreenModel::breakdown() const
{
    QVariantList rows;
    if (!hasPreview())
        return rows;
    const UninstallViewCopy::Breakdown sums = UninstallViewCopy::breakdown(*m_store->preview());
    // The category name doubles as the key, so names have to be unique within one breakdown.
    for (const auto& [name, bytes] : sums.categories)
        rows.append(QVariantMap{{QStringLiteral("key"), name},
                                {QStringLiteral("name"), name},
                                {QStringLiteral("value"), ByteFormat::string(bytes)}});
    return rows;
}

QString UninstallScreenModel::totalText() const
{
    // Takes the total from the same breakdown() that supplies the category rows, so the two are
    // worked out by one rule.
    return hasPreview() ? ByteFormat::string(UninstallViewCopy::breakdown(*m_store->preview()).total) : QString();
}

QString UninstallScreenModel::leftoverTitle() const
{
    if (!hasPreview())
        return {};
    return UninstallViewCopy::leftoverTitle(int(m_store->preview()->leftovers.size()), m_store->preview()->locationCount());
}

bool UninstallScreenModel::noLeftovers() const
{
    // Needs a finished preview: while it is still being worked out this stays false, rather than
    // claiming that nothing was found.
    return hasPreview() && m_store->preview()->leftovers.isEmpty();
}

QVariantList UninstallScreenModel::groups() const
{
    QVariantList result;
    if (!hasPreview())
        return result;
    // Read once for the whole list; each leftover's display path is made against this same home.
    const QString home = m_desktop.home();
    for (const UninstallPreview::Group& group : m_store->preview()->groups()) {
        QVariantList items;
        for (const UninstallPreview::Leftover& leftover : group.items) {
            const bool high = leftover.confidence == AppLeftovers::LeftoverConfidence::high;
            // The name is what follows the last slash: "/a/b.plist" has it at 2, so mid(3) gives
            // "b.plist"; with no slash, -1 + 1 keeps the whole path. A lock reason takes the place
            // of the display path in "detail", while "path" keeps the full one. A size of 0 is
            // left blank. "enabled" covers only this item's own lock; the screen-wide hold is
            // leftoverChecksEnabled().
            items.append(QVariantMap{
                {QStringLiteral("key"), leftover.path},
                {QStringLiteral("path"), leftover.path},
                {QStringLiteral("name"), leftover.path.mid(leftover.path.lastIndexOf(QLatin1Char('/')) + 1)},
                {QStringLiteral("detail"), leftover.lockReason.value_or(leftover.displayPath(home))},
                {QStringLiteral("size"), leftover.bytes > 0 ? ByteFormat::string(leftover.bytes) : QString()},
                {QStringLiteral("checkState"), leftover.isSelected ? QStringLiteral("on") : QStringLiteral("off")},
                {QStringLiteral("enabled"), !leftover.isLocked},
                {QStringLiteral("pill"), UninstallViewCopy::confidencePill(high)},
                {QStringLiteral("pillTone"), high ? QStringLiteral("info") : QStringLiteral("neutral")},
                {QStringLiteral("personal"), leftover.isPersonal},
                {QStringLiteral("personalPill"), UninstallViewCopy::personalPill()},
            });
        }
        result.append(QVariantMap{{QStringLiteral("key"), group.name},
                                  {QStringLiteral("name"), group.name},
                                  {QStringLiteral("bytes"), ByteFormat::string(group.bytes)},
                                  {QStringLiteral("items"), items}});
    }
    return result;
}

// ---- The consent prompt -----------------------------------------------------------------------------------------

QString UninstallScreenModel::runningName() const
{
    if (!m_store)
        return UninstallViewCopy::runningName(std::nullopt, std::nullopt);
    std::optional<QString> running;
    // The first running application in selection order gives the name. With A idle and B and C
    // running, it is B. The focused application's name is passed along separately, whether or not
    // it runs.
    for (const ZiveApp& app : m_store->selectedApps()) {
        if (isRunning(app)) {
            running = app.name;
            break;
        }
    }
    const std::optional<QString> focused =
        m_store->focused() ? std::optional<QString>(m_store->focused()->name) : std::nullopt;
    return UninstallViewCopy::runningName(running, focused);
}

QString UninstallScreenModel::confirmTitle() const
{
    if (!m_store)
        return {};
    return UninstallViewCopy::confirmTitle(situation(), mode(), int(m_store->selectedApps().size()),
                                           m_store->forceQuitTitle(m_running), runningName());
}

QString UninstallScreenModel::confirmMessage() const
{
    if (!m_store)
        return {};
    // Narrowed in two steps: first the selected applications that may be force quit, then their
    // names according to the last look at what runs. runningNotice() asks the same for the focused
    // application alone, so the two texts can name different programs.
    const QStringList names = m_store->namesToForceQuit(
        UninstallStore::appsToForceQuit(m_store->selectedApps(), m_store->forceEligible()), m_running);
    return UninstallViewCopy::confirmMessage(situation(), mode(), UninstallStore::forceQuitMessage(names),
                                             m_store->reviewSummary());
}

UninstallViewCopy::Proceed UninstallScreenModel::proceedAction() const
{
    // Derived from the same situation() as the prompt's texts, so the action matches the wording
    // shown.
    return UninstallViewCopy::proceedAction(situation());
}
