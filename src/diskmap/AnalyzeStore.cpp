#include "diskmap/AnalyzeStore.h"
#include "diskmap/SpaceMapStore.h"
#include "diskmap/services/SpaceMapTree.h"

#include "app/phase/FailureDetails.h"
#include "design/ColorToken.h"
#include "engine/BrandCopy.h"
#include "engine/ZiveCLI.h"
#include "junk/rules/RunningAppProbe.h"
#include "platform/Afterwards.h"
#include "platform/HostLayout.h"
#include "platform/LexicalPath.h"
#include "platform/ProcessWaitPool.h"
#include "system/protection/SpaceMapProtection.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashService.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

constexpr std::chrono::seconds kAnalysisLimit{900};

// A move as tried off the GUI thread: the rules' verdict on the facts read
// for it, and the move when they allowed it.
struct MoveAttempt {
    RefusalVerdict verdict;
    std::optional<Expected<QString, SpaceMapTrashError>> moved;
};

// A question as prepared off the GUI thread: the rules' verdict, and the
// entry's identity when they let it go.
struct PreparedQuestion {
    RefusalVerdict verdict;
    std::optional<SpaceMapIdentity> identity;
};

QString moveFailurePrefix(const QString& name)
{
    return QStringLiteral("Couldn\u2019t move \u201C") + name + QStringLiteral("\u201D to the Trash. ");
}

} // namespace

AnalyzeStore::Environment AnalyzeStore::Environment::live()
{
    Environment env;
    env.analyze = [](const QString& folder) {
        return ZiveCLI::shared().runJSON<ZiveDiskScan>(
            {QStringLiteral("analyze"), QStringLiteral("--json"), folder},
            std::chrono::duration_cast<std::chrono::milliseconds>(kAnalysisLimit));
    };
    // The user picked the entry and confirmTrash() has just applied the
    // Disk Map's protection rules to it: a file in a personal folder goes.
    env.trasher = [](const QString& path, const SpaceMapIdentity& asked) {
        return SpaceMapTrash::move(path, asked, TrashRoute::userChosen);
    };
    env.identity = [](const QString& path) { return SpaceMapIdentity::read(path); };
    env.runningBundles = [] { return RunningAppProbe::current().bundlePaths; };
    env.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    return env;
}

AnalyzeStore::AnalyzeStore(QString home, QObject* parent)
    : AnalyzeStore(std::move(home), Environment::live(), parent)
{
}

AnalyzeStore::AnalyzeStore(QString home, Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)), m_home(home), m_path(std::move(home))
{
}

void AnalyzeStore::load(const std::optional<QString>& folder)
{
    if (folder) {
        if (*folder != m_path)
            m_trail.append(m_path);
        m_path = *folder;
    }
    measure();
}

void AnalyzeStore::measure()
{
    m_selected.reset();
    forgetVerdict();
    m_trashPrompt.reset();
    m_lastResult.reset();
    m_trashFailure.reset();
    m_phase = LoadPhase::scanning(QStringLiteral("Measuring ") + LexicalPath::lastComponent(m_path) + QStringLiteral("\u2026"));
    const int generation = ++m_measureGeneration;
    // What moved before now is not on the disk this measurement reads.
    m_movedWhileMeasuring.clear();
    const QString folder = m_path;
    Q_EMIT changed();
    afterwards(this, QtConcurrent::run(ProcessWaitPool::pool(), [analyze = m_env.analyze, folder] {
                   return std::optional<Expected<ZiveDiskScan, ZiveCLIError>>(analyze(folder));
               }),
               [this, generation, folder](const std::optional<Expected<ZiveDiskScan, ZiveCLIError>>& result) {
                   if (generation != m_measureGeneration)
                       return; // a later measurement replaced this one
                   if (result && *result) {
                       m_scan = **result;
                       // The engine may have listed them before they left.
                       for (const QString& moved : std::as_const(m_movedWhileMeasuring))
                           withoutMoved(m_scan, moved);
                       m_measuredPath = folder;
                       m_phase = LoadPhase::ready();
                   } else {
                       const QString raw = result ? result->error().description() : QString();
                       m_phase = LoadPhase::failed(QStringLiteral("Couldn\u2019t measure this folder."),
                                                   FailureDetails::customer(raw));
                   }
                   Q_EMIT changed();
               });
}

void AnalyzeStore::open(const ZiveDiskScan::Entry& entry)
{
    if (entry.isDir)
        load(entry.path);
    else
        reveal(entry.path);
}

void AnalyzeStore::reveal(const QString& path)
{
    if (m_env.reveal && !path.isEmpty())
        m_env.reveal({path});
}

void AnalyzeStore::goBack()
{
    if (m_trail.isEmpty())
        return;
    m_path = m_trail.takeLast();
    measure();
}

QString AnalyzeStore::protectionRoot() const
{
    // As for the whole-disk map: a fixture home, wherever it lies, is the
    // volume its entries are judged against.
    return LarkspanRuntime::fixtureHome() ? m_home : HostLayout::current()->dataVolume;
}

void AnalyzeStore::refreshVerdict()
{
    const int generation = ++m_verdictGeneration;
    if (!m_selected)
        return;
    afterwards(this,
               QtConcurrent::run([root = protectionRoot(), home = m_home, reader = m_env.runningBundles,
                                  path = m_selected->path] {
                   return RefusalVerdict::judge(path, root, home, RefusalFacts::read(root, reader));
               }),
               [this, generation](const RefusalVerdict& verdict) {
                   if (generation != m_verdictGeneration)
                       return; // a newer verdict is on its way
                   applyVerdict(verdict);
                   Q_EMIT changed();
               });
}

void AnalyzeStore::applyVerdict(const RefusalVerdict& verdict)
{
    if (!m_selected || m_selected->path != verdict.path)
        return; // of an entry no longer selected
    m_refusal = verdict.refusal;
    m_cloudWarning = verdict.cloudWarning;
    m_judgedPath = verdict.path;
    // A question asked on an earlier verdict is withdrawn when this one
    // refuses; the move checks again in any case.
    if (m_refusal) {
        m_trashPrompt.reset();
        m_trashIdentity.reset();
    }
}

void AnalyzeStore::forgetVerdict()
{
    m_refusal.reset();
    m_cloudWarning.reset();
    m_judgedPath.reset();
}

void AnalyzeStore::select(const ZiveDiskScan::Entry& entry)
{
    m_lastResult.reset();
    m_trashFailure.reset();
    if (m_selected != entry) {
        // A question about the entry selected before, on screen or on its
        // way, is withdrawn: its answer must not move this one.
        ++m_trashRequest;
        m_trashPrompt.reset();
        m_trashIdentity.reset();
    }
    if (m_judgedPath != entry.path)
        forgetVerdict();
    m_selected = entry;
    refreshVerdict();
    Q_EMIT changed();
}

void AnalyzeStore::clearSelection()
{
    m_selected.reset();
    forgetVerdict();
    m_trashPrompt.reset();
    Q_EMIT changed();
}

void AnalyzeStore::requestTrash()
{
    if (!m_selected || m_moving)
        return;
    const int request = ++m_trashRequest;
    m_trashPrompt.reset();
    m_trashIdentity.reset();
    if (!judging() && m_refusal) {
        // The verdict held refuses: no question, and a fresh verdict is read.
        refreshVerdict();
        Q_EMIT changed();
        return;
    }
    const ZiveDiskScan::Entry entry = *m_selected;
    // The question names what moves: the path's own last component. An
    // engine answer whose name is not its path's names something else.
    const QString name = LexicalPath::lastComponent(entry.path);
    if (name.isEmpty() || name != entry.name) {
        m_trashFailure = moveFailurePrefix(name.isEmpty() ? entry.name : name)
            + QStringLiteral("Its name does not match its place on disk.");
        Q_EMIT changed();
        return;
    }
    // The rules judge it afresh with the identity read: a program started
    // since the click is noticed before the question comes.
    const int generation = ++m_verdictGeneration;
    Q_EMIT changed();
    afterwards(this,
               QtConcurrent::run([root = protectionRoot(), home = m_home, reader = m_env.runningBundles,
                                  read = m_env.identity, path = entry.path] {
                   PreparedQuestion prepared;
                   prepared.verdict = RefusalVerdict::judge(path, root, home, RefusalFacts::read(root, reader));
                   if (!prepared.verdict.refusal)
                       prepared.identity = read(path);
                   return prepared;
               }),
               [this, request, generation, entry, name](const PreparedQuestion& prepared) {
                   if (generation == m_verdictGeneration)
                       applyVerdict(prepared.verdict);
                   if (request != m_trashRequest || m_selected != entry || prepared.verdict.refusal || !offersTrash()) {
                       Q_EMIT changed();
                       return; // another question, another selection, or a refusal came since
                   }
                   if (!prepared.identity) {
                       m_trashFailure = moveFailurePrefix(name) + QStringLiteral("It is no longer there.");
                   } else {
                       m_trashIdentity = prepared.identity;
                       m_trashPrompt = SpaceMapStore::trashConfirmation({name}, entry.size);
                   }
                   Q_EMIT changed();
               });
}

void AnalyzeStore::declineTrash()
{
    ++m_trashRequest;
    m_trashPrompt.reset();
    m_trashIdentity.reset();
    Q_EMIT changed();
}

bool AnalyzeStore::insideMeasuredFolder(const QString& path) const
{
    if (!path.startsWith(QLatin1Char('/')) || m_measuredPath.isEmpty())
        return false;
    // The engine's text must name the place itself: no ".", "..", or empty
    // component that would lead somewhere else once read.
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString& part : parts)
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    const QString folder = SpaceMapProtection::lexical(m_measuredPath);
    return path.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/'))
        && path.size() > folder.size() + 1;
}

void AnalyzeStore::confirmTrash()
{
    if (!m_trashPrompt || !m_selected || !m_trashIdentity || m_moving)
        return;
    m_trashPrompt.reset();
    const SpaceMapIdentity asked = *std::exchange(m_trashIdentity, std::nullopt);
    const ZiveDiskScan::Entry entry = *m_selected;
    if (judging() || m_refusal) {
        Q_EMIT changed();
        return;
    }
    const QString failurePrefix = moveFailurePrefix(entry.name);
    if (!insideMeasuredFolder(entry.path)) {
        m_trashFailure = failurePrefix + QStringLiteral("This item is not inside the measured folder.");
        Q_EMIT changed();
        return;
    }
    m_moving = true;
    Q_EMIT changed();
    // The running programs and the volume's device are read again with the
    // move, and the rules applied to that fresh answer first.
    afterwards(this,
               QtConcurrent::run([trasher = m_env.trasher, reader = m_env.runningBundles, path = entry.path, asked,
                                  home = m_home, root = protectionRoot()] {
                   MoveAttempt attempt;
                   attempt.verdict = RefusalVerdict::judge(path, root, home, RefusalFacts::read(root, reader));
                   if (!attempt.verdict.refusal)
                       attempt.moved = trasher(path, asked);
                   return attempt;
               }),
               [this, entry, failurePrefix](const MoveAttempt& attempt) {
                   m_moving = false;
                   if (attempt.verdict.refusal) {
                       applyVerdict(attempt.verdict);
                       Q_EMIT changed();
                       return;
                   }
                   const std::optional<Expected<QString, SpaceMapTrashError>>& result = attempt.moved;
                   if (result && *result) {
                       // Whichever measurement is shown now forgets the item
                       // (another folder's has nothing of it and keeps its
                       // totals), and one still running will when it lands.
                       if (m_phase.isBusy())
                           m_movedWhileMeasuring.append(entry.path);
                       forget(entry);
                       m_lastResult = QStringLiteral("Moved \u201C") + entry.name + QStringLiteral("\u201D to the Trash.");
                   } else {
                       const QString text = failurePrefix + (result ? result->error().description() : QString());
                       if (BrandCopy::mentionsEngine(text)) {
                           BrandCopy::logHiddenLine(text);
                           m_trashFailure = QStringLiteral("Couldn\u2019t move this item to the Trash.");
                       } else {
                           m_trashFailure = text;
                       }
                   }
                   Q_EMIT changed();
               });
}

void AnalyzeStore::forget(const ZiveDiskScan::Entry& moved)
{
    const QString path = moved.path; // `moved` may be one of the entries removed below
    withoutMoved(m_scan, path);
    // Only a selection of what moved goes with it; one made meanwhile stays.
    if (m_selected && SpaceMapTree::atOrBelow(m_selected->path, path)) {
        m_selected.reset();
        forgetVerdict();
        m_trashPrompt.reset();
        m_trashIdentity.reset();
    }
    Q_EMIT changed();
}

void AnalyzeStore::withoutMoved(ZiveDiskScan& scan, const QString& path)
{
    const auto gone = [&path](const auto& item) { return SpaceMapTree::atOrBelow(item.path, path); };
    for (const ZiveDiskScan::Entry& e : std::as_const(scan.entries)) {
        if (!gone(e))
            continue;
        scan.totalSize = std::max<qint64>(0, scan.totalSize - e.size);
        // A folder leaves the file count: nothing says how many it held.
        if (!e.isDir)
            scan.totalFiles = std::max<qint64>(0, scan.totalFiles - 1);
    }
    scan.entries.removeIf(gone);
    scan.largeFiles.removeIf(gone);
}

QList<AnalyzeStore::Breadcrumb> AnalyzeStore::breadcrumbs() const
{
    const QStringList parts = m_path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (m_path.isEmpty())
        return {};
    // The root is the startup disk whatever its label.
    QList<Breadcrumb> crumbs{{QStringLiteral("Startup disk"), QStringLiteral("/")}};
    QString running;
    for (const QString& part : parts) {
        running += QLatin1Char('/') + part;
        crumbs.append({part, running});
    }
    return crumbs;
}

QString AnalyzeStore::colorFor(const QString& entryPath) const
{
    const QList<ColorToken>& series = PaletteTokens::series();
    for (qsizetype i = 0; i < m_scan.entries.size(); ++i)
        if (m_scan.entries[i].path == entryPath)
            return toString(series[i % series.size()]);
    return toString(ColorToken::blue);
}

QList<TreemapItem> AnalyzeStore::treemapItems() const
{
    const QList<ColorToken>& series = PaletteTokens::series();
    QList<TreemapItem> items;
    const qsizetype count = std::min<qsizetype>(kChartLimit, m_scan.entries.size());
    for (qsizetype i = 0; i < count; ++i) {
        const ZiveDiskScan::Entry& e = m_scan.entries[i];
        items.append(TreemapItem{e.path, e.name, double(e.size), toString(series[i % series.size()]), e.cleanable});
    }
    return items;
}

std::optional<ZiveDiskScan::Entry> AnalyzeStore::entry(const QString& path) const
{
    for (const ZiveDiskScan::Entry& e : m_scan.entries)
        if (e.path == path)
            return e;
    return std::nullopt;
}

bool AnalyzeStore::offersTrash() const
{
    return m_selected && !judging() && !m_refusal;
}

std::optional<QString> AnalyzeStore::cloudWarning() const
{
    if (!offersTrash())
        return std::nullopt;
    return m_cloudWarning;
}
