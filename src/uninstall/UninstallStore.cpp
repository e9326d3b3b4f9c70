/*
 * Holds the observable state of application removal and answers questions derived from it: the
 * visible rows, their byte totals, the terms of a pass. A setter that compares first stays silent
 * when nothing changed, and a new selection or mode also drops the force-quit offer and the
 * privacy message, which belonged to the old one. beginPass and endPass bracket a pass; a mode
 * change or reload asked in between is parked and carried out as the pass ends. A privacy reset
 * runs on a pool, and its continuation publishes the outcome here.
 */
#include "uninstall/UninstallStore.h"

#include "design/formats/ByteFormat.h"
#include "engine/UninstallList.h"
#include "engine/ZiveCLI.h"
#include "leftovers/AppQuitter.h"
#include "leftovers/AppUsage.h"
#include "leftovers/LeftoverPathGuard.h"
#include "leftovers/LeftoverText.h"
#include "leftovers/OrphanLeftovers.h"
#include "platform/Afterwards.h"
#include "platform/LexicalPath.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/SystemAccess.h"
#include "uninstall/AppListAnnotation.h"
#include "uninstall/UninstallCopy.h"
#include "uninstall/UninstallSupport.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <utility>

using AppLeftovers::AppIdentity;
using AppLeftovers::LeftoverItem;
using UninstallSupport::finished;
using UninstallSupport::isSystemPath;
using UninstallSupport::parsedBytes;
using UninstallSupport::readyValue;
using UninstallSupport::standardized;

namespace {

// Contains, ignoring case, both texts composed alike.
bool containsText(const QString& text, const QString& part)
{
    return LeftoverText::composed(text).contains(LeftoverText::composed(part), Qt::CaseInsensitive);
}

} // namespace

// ---- Construction and plain state ------------------------------------------------------

bool UninstallStore::administratorOwnedByDefault(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st {};
    // A path that cannot be read, such as one already gone, counts as not administrator-owned.
    if (::lstat(QFile::encodeName(standardized(path)).constData(), &st) != 0)
        return false;
    // With an owner of 0, a process of effective user 501 gets true and one of effective user 0
    // gets false, since it needs nobody else's rights.
    return st.st_uid == 0 && ::geteuid() != 0;
}

// quitTiming is not assigned here, so it keeps the default its own type gives it.
UninstallStore::SystemActions UninstallStore::realActions()
{
    SystemActions system;
    system.unloadAgent = [](const QString& plistPath, const QString& home) {
        return UserAgentUnload::bootout(plistPath, home);
    };
    system.finderMove = [](const QString& path) { return FinderTrashRunner::move(path); };
    system.trashMove = [](const QByteArray& path, const FileIdentity& expected) {
        return TrashService::moveNative(path, expected);
    };
    system.privacyTool = PrivacyReset::systemRunner();
    return system;
}

UninstallStore::UninstallStore(AdministratorOwned administratorOwned, QObject* parent)
    : UninstallStore(std::move(administratorOwned), realActions(), parent)
{
}

// Missing actions are filled in one by one, so a caller may replace a single one and leave the
// others empty. quitTiming is no function and has no empty state: it is taken as passed.
UninstallStore::UninstallStore(AdministratorOwned administratorOwned, SystemActions actions, QObject* parent)
    : QObject(parent), m_administratorOwned(std::move(administratorOwned)), m_actions(std::move(actions))
{
    // Calling an empty std::function throws, so from here on the members can be called without a
    // test.
    if (!m_administratorOwned)
        m_administratorOwned = administratorOwnedByDefault;
    const SystemActions real = realActions();
    if (!m_actions.unloadAgent)
        m_actions.unloadAgent = real.unloadAgent;
    if (!m_actions.finderMove)
        m_actions.finderMove = real.finderMove;
    if (!m_actions.trashMove)
        m_actions.trashMove = real.trashMove;
    if (!m_actions.privacyTool)
        m_actions.privacyTool = real.privacyTool;
}

UninstallStore::~UninstallStore() = default;

void UninstallStore::setApps(QList<ZiveApp> apps)
{
    // Selection, focus and measured sizes stay as they are. A selected id without a row in the new
    // list does no harm to the sums, because selectedApps walks the list and not the set.
    m_apps = std::move(apps);
    Q_EMIT appsChanged();
}

void UninstallStore::clearPrivacyReset()
{
    // Read before the two members are cleared; afterwards the difference would be lost and the
    // signal could not be decided.
    const bool changed = m_privacyResetMessage.has_value() || m_privacyResetFailed;
    m_privacyResetMessage.reset();
    m_privacyResetFailed = false;
    if (changed)
        Q_EMIT privacyResetChanged();
}

void UninstallStore::setSelection(QSet<QString> selection)
{
    if (selection == m_selection)
        return;
    // The new selection is stored before the two calls below, because they may emit signals of
    // their own and a listener must not find the old selection then.
    m_selection = std::move(selection);
    setForceEligible({});
    clearPrivacyReset();
    Q_EMIT selectionChanged();
}

void UninstallStore::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
}

void UninstallStore::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    Q_EMIT filterChanged();
}

void UninstallStore::setMode(Mode mode)
{
    // The last request wins. If a pass started in uninstall and the user picks reset, then
    // uninstall again, applyMode later finds the mode unchanged and does nothing.
    if (m_passRunning)
        m_modeAfterPass = mode;
    else
        applyMode(mode);
}

// Does not look at m_passRunning: endPass gets here while the flag is still set, and going through
// setMode would only park the mode again.
void UninstallStore::applyMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    setForceEligible({});
    clearPrivacyReset();
    Q_EMIT modeChanged();
}

void UninstallStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

void UninstallStore::setStatusNote(const std::optional<QString>& note)
{
    if (note == m_statusNote)
        return;
    m_statusNote = note;
    Q_EMIT statusNoteChanged();
}

void UninstallStore::setLastResult(const std::optional<QString>& result)
{
    if (result == m_lastResult)
        return;
    m_lastResult = result;
    Q_EMIT lastResultChanged();
}

void UninstallStore::setPrivacyReset(const QString& message, bool failed)
{
    // Stored and announced without comparing, so a second reset that ends with the same text still
    // notifies.
    m_privacyResetMessage = message;
    m_privacyResetFailed = failed;
    Q_EMIT privacyResetChanged();
}

void UninstallStore::setForceEligible(QSet<QString> eligible)
{
    if (eligible == m_forceEligible)
        return;
    m_forceEligible = std::move(eligible);
    Q_EMIT forceEligibleChanged();
}

void UninstallStore::setPreview(std::optional<UninstallPreview> preview)
{
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    Q_EMIT previewChanged();
}

void UninstallStore::setFocused(std::optional<ZiveApp> focused)
{
    if (focused == m_focused)
        return;
    m_focused = std::move(focused);
    Q_EMIT focusedChanged();
}

void UninstallStore::toggle(const ZiveApp& app)
{
    if (isBusy() || m_passRunning)
        return;
    QSet<QString> selection = m_selection;
    // remove() tells whether the id was there, so it serves as test and removal in one: a ticked
    // id goes, an unticked one is inserted. The work is done on a copy because setSelection
    // compares it with the member.
    if (!selection.remove(app.id()))
        selection.insert(app.id());
    setSelection(std::move(selection));
}

// ---- Derived values ---------------------------------------------------------------------

QList<ZiveApp> UninstallStore::selectedApps() const
{
    QList<ZiveApp> selected;
    for (const ZiveApp& app : m_apps) {
        if (m_selection.contains(app.id()))
            selected.append(app);
    }
    return selected;
}

bool UninstallStore::isHomebrewSource(const QString& source)
{
    // "Brew" must be the whole text, while the other two may stand anywhere: "Homebrew Cask" and
    // "brew" match, "Brewery" does not.
    return source.contains(QLatin1String("homebrew"), Qt::CaseInsensitive)
        || source.contains(QLatin1String("cask"), Qt::CaseInsensitive)
        || source.compare(QLatin1String("Brew"), Qt::CaseInsensitive) == 0;
}

QList<ZiveApp> UninstallStore::filtered() const
{
    return filtered(QDateTime::currentDateTime());
}

QList<ZiveApp> UninstallStore::filtered(const QDateTime& now) const
{
    const Filter filter = m_mode == Mode::leftovers ? Filter::all : m_filter;
    // Worked out once, so that every row is judged against the same moment.
    const QDateTime cutoff = AppUsage::unusedCutoff(now);
    QList<ZiveApp> shown;
    for (const ZiveApp& app : m_apps) {
        if (filter == Filter::homebrew && !isHomebrewSource(app.source))
            continue;
        // An application without a recorded last use is left out, since unknown is not the same as
        // unused. One used exactly at the cutoff is left out too.
        if (filter == Filter::unused && !(app.lastUsedDate && *app.lastUsedDate < cutoff))
            continue;
        if (!m_searchText.isEmpty() && !containsText(app.name, m_searchText)
            && !containsText(app.bundleId, m_searchText))
            continue;
        shown.append(app);
    }
    return shown;
}

double UninstallStore::rowBytes(const ZiveApp& app) const
{
    const auto it = m_rowBytes.constFind(app.id());
    // Asks whether an entry exists, not whether it is above zero: a measured size of 0 stands and
    // does not fall back to the size text.
    return it != m_rowBytes.cend() ? it.value() : parsedBytes(app);
}

double UninstallStore::selectedBytes() const
{
    double total = 0;
    for (const ZiveApp& app : selectedApps())
        total += rowBytes(app);
    return total;
}

double UninstallStore::totalBytes() const
{
    // Sums the whole list, whatever the filter and search hide.
    double total = 0;
    for (const ZiveApp& app : m_apps)
        total += rowBytes(app);
    return total;
}

// ---- Passes ---------------------------------------------------------------------------------------

UninstallStore::PassTerms UninstallStore::currentTerms() const
{
    // Previews of applications outside the selection do not count for
    // the pass: only the selected ones' review counts.
    PassTerms terms{selectedApps(), m_mode, m_leftoverSelection, {}, m_accessDenied};
    for (const ZiveApp& app : std::as_const(terms.apps)) {
        if (m_reviewedAppIDs.contains(app.id()))
            terms.reviewed.insert(app.id());
    }
    return terms;
}

bool UninstallStore::beginPass()
{
    // A caller that gets false must not call endPass, which would end the pass of another.
    if (m_passRunning)
        return false;
    m_passRunning = true;
    Q_EMIT passRunningChanged();
    return true;
}

void UninstallStore::applyModeAfterPass()
{
    // Emptied as it is read, so a mode already applied before a removal's closing reload is not
    // applied a second time by endPass.
    if (const std::optional<Mode> mode = std::exchange(m_modeAfterPass, std::nullopt))
        applyMode(*mode);
}

QFuture<void> UninstallStore::closingReload()
{
    // Taken out before the reload starts, so this reload alone answers it and endPass finds
    // nothing left to reload for. It is null when no reload() was waiting.
    const std::shared_ptr<QPromise<void>> waiting = std::exchange(m_reloadAfterPass, nullptr);
    return afterwards(this, reloadNow(), [waiting] {
        if (waiting)
            waiting->finish();
    });
}

void UninstallStore::endPass()
{
    // The order matters: the mode comes first so that the reload lists the new one, and the flag
    // falls before the reload starts. The reload's future can be dropped because the parked
    // promise reports its end.
    applyModeAfterPass();
    m_passRunning = false;
    Q_EMIT passRunningChanged();
    if (m_reloadAfterPass)
        (void)closingReload();
}

// ---- Privacy reset -------------------------------------------------------------------------------------

bool UninstallStore::mayResetPrivacy(const ZiveApp& app)
{
    const std::optional<QString> identifier = PrivacyReset::bundleIdentifier(app.path);
    // False both for a bundle without an identifier and for an identifier that is refused.
    return identifier && !PrivacyReset::refusal(*identifier);
}

std::optional<ZiveApp> UninstallStore::privacyResetCandidate() const
{
    if (m_mode != Mode::reset)
        return std::nullopt;
    std::optional<ZiveApp> candidate;
    // With two or more selected there is no candidate. A single selected id that is missing from
    // the list gives none either; the focused application steps in only when nothing is selected.
    if (m_selection.size() == 1) {
        for (const ZiveApp& app : m_apps) {
            if (m_selection.contains(app.id())) {
                candidate = app;
                break;
            }
        }
    } else if (m_selection.isEmpty()) {
        candidate = m_focused;
    }
    return candidate;
}

QFuture<PrivacyReset::Outcome> UninstallStore::resetPrivacyPermissions(const ZiveApp& app, const QString& historyURL)
{
    // Copied, like the application, so that the task on the pool never reads the store's members.
    const PrivacyReset::Runner tool = m_actions.privacyTool;
    // The tool is a child process: its wait goes with the others'.
    using Answer = std::optional<PrivacyReset::Outcome>;
    QFuture<Answer> reset = QtConcurrent::run(ProcessWaitPool::pool(), [app, historyURL, tool] {
        // A bundle without a readable identifier passes an empty one on, and the outcome of
        // reset() then tells the result.
        const QString identifier = PrivacyReset::bundleIdentifier(app.path).value_or(QString());
        return Answer(PrivacyReset::reset(app.name, identifier, QDateTime::currentDateTimeUtc(), historyURL, tool));
    });
    return afterwards(this, reset, [this](const Answer& outcome) {
        // A reset the ending application never ran reports nothing.
        if (!outcome)
            return PrivacyReset::Outcome{PrivacyReset::Outcome::Unavailable{}};
        // Published before the value is returned, so whoever waits on the future finds the message
        // already in place.
        setPrivacyReset(outcome->userText(), !outcome->succeeded());
        return *outcome;
    });
}
