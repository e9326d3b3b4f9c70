#pragma once

#include "app/phase/LoadPhase.h"
#include "platform/Afterwards.h"
#include "system/trash/TrashService.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QtConcurrent/QtConcurrentRun>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// What the Installers and Dev Artifacts stores share: the phase, the summary
// of the last move to the Trash, a scan of which only the latest request
// publishes, and a move that keeps its summary and then scans again. Each
// store keeps its own rows and ticks, what its scan finds and what its move
// takes. Lives on the GUI thread; scans run on the shared pool.
class TickedRowStore : public QObject {
    Q_OBJECT
    QML_ANONYMOUS

    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString lastResult READ lastResult NOTIFY lastResultChanged)
    Q_PROPERTY(bool hasLastResult READ hasLastResult NOTIFY lastResultChanged)

public:
    using QObject::QObject;

    LoadPhase phase() const { return m_phase; }
    QString lastResult() const { return m_lastResult.value_or(QString()); }
    bool hasLastResult() const { return m_lastResult.has_value(); }

Q_SIGNALS:
    void phaseChanged();
    void lastResultChanged();

protected:
    void setPhase(const LoadPhase& phase);

    // Shows the scanning phase with `message`, runs `scan` on the pool and
    // hands its result to `publish` here, then shows ready; a later scan
    // asked for meanwhile replaces it, so only the latest publishes.
    template <typename Result>
    QFuture<void> scanLatest(const QString& message, std::function<Result()> scan,
                             std::function<void(const Result&)> publish)
    {
        setPhase(LoadPhase::scanning(message));
        const quint64 generation = ++m_scanGeneration;
        return afterwards(this, QtConcurrent::run(std::move(scan)),
                          [this, generation, publish = std::move(publish)](const Result& result) {
                              if (generation != m_scanGeneration)
                                  return;
                              publish(result);
                              setPhase(LoadPhase::ready());
                          });
    }

    // Awaits the move, keeps its summary, then awaits `rescan`: the rows
    // shown afterwards are what is still on disk.
    QFuture<void> keepSummaryThenRescan(const QFuture<TrashOutcome>& moved, std::function<QFuture<void>()> rescan);

private:
    LoadPhase m_phase = LoadPhase(LoadPhase::Idle{});
    std::optional<QString> m_lastResult;
    quint64 m_scanGeneration = 0;
};
