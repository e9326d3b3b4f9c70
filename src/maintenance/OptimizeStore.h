#pragma once

#include "app/phase/LoadPhase.h"
#include "junk/rules/RunningAppSnapshot.h"
#include "maintenance/OptimizeTaskModel.h"
#include "maintenance/optimize/OptimizePlan.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

// The Optimize store: the maintenance plan with every task's status, note
// and tick, the screen's phase and the outcome line of the last run. The
// inspection and the run wait on the disk, sqlite3 and sudo, so both run on
// the process-wait pool; their plans are applied here, on the GUI thread,
// between the same two phase changes. A recheck or run asked for while one
// is under way starts after it, in the order asked.
class OptimizeStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application state owns the Optimize store.")

    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(OptimizeTaskModel* tasks READ taskModel CONSTANT)
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasLastResult READ hasLastResult NOTIFY lastResultChanged)
    // "success" or "warning", a banner's kind.
    Q_PROPERTY(QString lastResultKind READ lastResultKind NOTIFY lastResultChanged)

public:
    // What the store asks of the system; every member calls the real system
    // by default, tests replace them. The first three run on a pool thread.
    struct System {
        std::function<OptimizePlan(const QString& home, const QDateTime& now)> inspect;
        std::function<OptimizePlan(const OptimizePlan& plan, const QString& home, const QDateTime& now,
                                   const QSet<QString>& runningBundleIDs)>
            apply;
        std::function<RunningAppSnapshot()> runningApps;
        // GUI thread: shows paths in the file manager.
        std::function<void(const QStringList& paths)> reveal;
    };
    static System realSystem();

    explicit OptimizeStore(QObject* parent = nullptr);
    OptimizeStore(System system, QObject* parent = nullptr);
    ~OptimizeStore() override;

    const OptimizePlan& plan() const { return m_plan; }
    LoadPhase phase() const { return m_phase; }
    OptimizeTaskModel* taskModel() const { return m_model; }
    QString lastResult() const { return m_lastResult.value_or(QString()); }
    bool hasLastResult() const { return m_lastResult.has_value(); }
    QString lastResultKind() const { return m_lastResultKind; }

    // Inspects the home and replaces the plan (its default ticks too).
    QFuture<void> rescan();
    // Runs the ticked tasks, replaces the plan and sets the outcome line.
    QFuture<void> run();
    // Flips the tick of the task with this key when it may be chosen.
    Q_INVOKABLE void toggle(const QString& key);
    // Makes sure the engine's Optimize exclusions file exists (an empty one,
    // never over anything standing there) and shows it in the file manager.
    Q_INVOKABLE void openWhitelist();

Q_SIGNALS:
    void phaseChanged();
    void planChanged();
    void selectionChanged();
    void lastResultChanged();

private:
    enum class Work { inspect, run };
    struct Request {
        Work work;
        std::shared_ptr<QPromise<void>> done;
    };

    QFuture<void> ask(Work work);
    void startNext();
    void finish(const Request& request, const OptimizePlan& plan);
    void setPhase(const LoadPhase& phase);

    System m_system;
    OptimizePlan m_plan;
    OptimizeTaskModel* m_model = nullptr;
    LoadPhase m_phase = LoadPhase(LoadPhase::Idle{});
    std::optional<QString> m_lastResult;
    QString m_lastResultKind = QStringLiteral("success");
    std::deque<Request> m_queue;
    std::optional<Request> m_current;
};
