/*
 * Queues inspections and optimization runs and carries them out one at a time. A request goes from
 * ask through startNext to a pool worker; the plan it returns comes back to finish, which installs
 * it, emits the signals, completes the caller's future and moves the queue on. Workers get copies
 * and leave the store's members alone. The list model reads m_plan in place, so replacing the plan
 * has to go through the model.
 */
#include "maintenance/OptimizeStore.h"

#include "junk/rules/RunningAppProbe.h"
#include "maintenance/OptimizeViewCopy.h"
#include "maintenance/optimize/OptimizeRunner.h"
#include "platform/Afterwards.h"
#include "platform/ProcessWaitPool.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/trash/TrashService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

OptimizeStore::System OptimizeStore::realSystem()
{
    System system;
    system.inspect = [](const QString& home, const QDateTime& now) { return OptimizeRunner::inspect(home, now); };
    system.apply = [](const OptimizePlan& plan, const QString& home, const QDateTime& now, const QSet<QString>& running) {
        return OptimizeRunner::apply(plan, home, now, running);
    };
    system.runningApps = [] { return RunningAppProbe::current(); };
    system.reveal = [](const QStringList& paths) { TrashService::reveal(paths); };
    return system;
}

OptimizeStore::OptimizeStore(QObject* parent) : OptimizeStore(realSystem(), parent) {}

OptimizeStore::OptimizeStore(System system, QObject* parent)
    : QObject(parent), m_system(std::move(system)), m_model(new OptimizeTaskModel(&m_plan, this))
{
    // Lists the catalog's tasks before the first inspection has answered.
    m_model->replacePlan([this] { m_plan.tasks = OptimizePlan::catalog(); });
}

OptimizeStore::~OptimizeStore()
{
    // Work under way or still waiting never lands; whoever awaits it hears
    // that it ended.
    if (m_current)
        m_current->done->finish();
    for (Request& request : m_queue)
        request.done->finish();
}

QFuture<void> OptimizeStore::rescan()
{
    return ask(Work::inspect);
}

QFuture<void> OptimizeStore::run()
{
    return ask(Work::run);
}

QFuture<void> OptimizeStore::ask(Work work)
{
    // The promise is shared because a Request is copied into m_current and into the completion
    // callback, while a QPromise can only be moved.
    Request request{work, std::make_shared<QPromise<void>>()};
    request.done->start();
    QFuture<void> future = request.done->future();
    m_queue.push_back(std::move(request));
    // With work under way the request just waits, and finish gets to it later. Otherwise it starts
    // at once, so the phase has already changed when the caller receives the future.
    if (!m_current)
        startNext();
    return future;
}

void OptimizeStore::startNext()
{
    if (m_queue.empty())
        return;
    const Request request = m_queue.front();
    m_queue.pop_front();
    // Set before the phase changes: a slot on phaseChanged that asks for more work then finds the
    // store occupied and only adds to the queue.
    m_current = request;
    const QString home = LarkspanRuntime::homeURL();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The worker holds its own copy of the functions, so it does not reach through this store,
    // which may be destroyed while it runs.
    const System system = m_system;
    QFuture<OptimizePlan> work;
    if (request.work == Work::inspect) {
        setPhase(LoadPhase::scanning(OptimizeViewCopy::checkingMessage()));
        work = QtConcurrent::run(ProcessWaitPool::pool(), [system, home, now] { return system.inspect(home, now); });
    } else {
        setPhase(LoadPhase::working(OptimizeViewCopy::runningMessage(), 0));
        // The plan is copied when the run starts, not when it was asked for. A run queued behind a
        // recheck therefore uses the plan and ticks that the recheck left.
        const OptimizePlan plan = m_plan;
        work = QtConcurrent::run(ProcessWaitPool::pool(), [system, plan, home, now] {
            // Probed just before applying, since applications may have opened or quit after the
            // prompt or while the request waited.
            const RunningAppSnapshot running = system.runningApps();
            return system.apply(plan, home, now, QSet<QString>(running.bundleIDs.cbegin(), running.bundleIDs.cend()));
        });
    }
    afterwards(this, work, [this, request](const OptimizePlan& plan) { finish(request, plan); });
}

void OptimizeStore::finish(const Request& request, const OptimizePlan& plan)
{
    // A pool closed as the program ends answers no plan: the last one stays.
    if (!plan.tasks.isEmpty()) {
        // Keeps the ticks the run started from, as the new plan may carry others. If A and B were
        // ticked and only an unticked C comes back failed, the outcome is "success"; if B comes
        // back failed, it is "warning".
        const OptimizePlan before = m_plan;
        m_model->replacePlan([&] { m_plan = plan; });
        Q_EMIT planChanged();
        Q_EMIT selectionChanged();
        if (request.work == Work::run) {
            // The outcome judges the tasks this run performed; a task that
            // failed in an earlier run and was left unticked since does not
            // make a clean run a failed one.
            bool failed = false;
            for (const OptimizeTask& ran : before.selectedTasks()) {
                for (const OptimizeTask& after : m_plan.tasks)
                    failed = failed || (after.key == ran.key && after.status == OptimizeTask::Status::failed);
            }
            m_lastResultKind = failed ? QStringLiteral("warning") : QStringLiteral("success");
            m_lastResult = failed ? OptimizeViewCopy::failedOutcome() : OptimizeViewCopy::cleanOutcome();
            Q_EMIT lastResultChanged();
        }
    }
    // An empty plan gets here too, so the future still completes and the queue still moves. The
    // phase turns ready even when more work waits; startNext then sets it again.
    setPhase(LoadPhase(LoadPhase::Ready{}));
    m_current.reset();
    request.done->finish();
    startNext();
}

void OptimizeStore::toggle(const QString& key)
{
    for (OptimizeTask& task : m_plan.tasks) {
        if (task.key != key)
            continue;
        // A task that may not be chosen keeps its tick and no signal goes out; a key that matches
        // no task ends the same way.
        if (!task.canChoose())
            return;
        task.isSelected = !task.isSelected;
        // One row is refreshed instead of resetting the list: the order follows the status, which
        // a tick does not change.
        m_model->tickChanged(key);
        Q_EMIT planChanged();
        Q_EMIT selectionChanged();
        return;
    }
}

void OptimizeStore::openWhitelist()
{
    const QString path = OptimizeRunner::whitelistPath(LarkspanRuntime::homeURL());
    // Opening with O_CREAT makes only the file itself, so its folder has to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Made only where nothing stands: an existing file (or a link, a folder,
    // a pipe) is never opened, let alone emptied.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
    // Shown whatever open returned, because a file that already exists makes O_EXCL fail and is
    // the ordinary case.
    m_system.reveal({path});
}

void OptimizeStore::setPhase(const LoadPhase& phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}
