#pragma once

#include "app/phase/LoadPhase.h"
#include "engine/ZiveCLI.h"
#include "engine/ZiveCLIError.h"
#include "engine/ZiveHistory.h"
#include "system/files/SystemJunkHistory.h"
#include "platform/Expected.h"

#include <QFuture>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <optional>

// The operations history that History and the Dashboard show: the engine's
// own history merged with the program's history files (System Junk cleans and
// Trash emptying, Startup Items, Big & Forgotten Files, Duplicates, privacy
// resets), newest first. It only reads: it never asks the engine to change
// anything and never writes a history file.
class HistoryStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("AppState owns the one History store.")
    Q_PROPERTY(LoadPhase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(QString filter READ filterName WRITE setFilterName NOTIFY filterChanged)

public:
    // The session filter of the History screen; its text is also its label.
    enum class Filter { all, clean, uninstall };
    static QList<Filter> allFilters() { return {Filter::all, Filter::clean, Filter::uninstall}; }

    // What the store reads of the system; tests replace members.
    struct System {
        // The engine's history ("history --json --limit 200", 90 seconds).
        // Blocks; runs off the GUI thread.
        std::function<Expected<ZiveHistory, ZiveCLIError>()> engineHistory;
        // Present in fixture mode: then the engine is never run.
        std::function<std::optional<QString>()> fixtureHome;
        // The home of the program's own files other than System Junk's.
        std::function<QString()> home;
        // The home of the System Junk history file.
        std::function<QString()> junkHistoryHome;
        std::function<void(const QStringList&)> reveal;
    };
    static System realSystem();
    // The engine's history through one runner with a time limit.
    static std::function<Expected<ZiveHistory, ZiveCLIError>()> engineHistoryFrom(ZiveCLI& cli,
                                                                                 std::chrono::milliseconds limit);
    static QStringList engineArguments(); // "history", "--json", "--limit", "200"
    static constexpr std::chrono::seconds kEngineLimit{90};

    explicit HistoryStore(QObject* parent = nullptr);
    explicit HistoryStore(System system, QObject* parent = nullptr);

    const ZiveHistory& history() const { return m_history; }
    LoadPhase phase() const { return m_phase; }
    Filter filter() const { return m_filter; }
    void setFilter(Filter filter);
    QString filterName() const;
    // A text other than the three labels changes nothing.
    void setFilterName(const QString& name);

    // The sessions the filter keeps, in the history's order.
    QList<ZiveHistory::Session> sessions() const;

    // Reads the engine and the files off the GUI thread, then publishes the
    // history after each merge step and the phase last. A load started while
    // another runs makes the earlier one's publications void. The future
    // finishes once this load has published (or been overtaken).
    QFuture<void> load();
    int loadCount() const { return m_loadCount; }

    // Shows the engine's operations log in the file manager; nothing when
    // the history names none.
    Q_INVOKABLE void revealLog();

    // ---- Pure rules, exposed for their tests --------------------------------

    // The records of one own file appended as sessions and deletions, then
    // both lists re-sorted newest first. No records: the history as it is.
    static ZiveHistory merging(const ZiveHistory& history, const QList<SystemJunkHistoryEntry>& records,
                               const QString& command);
    // One record as a session of `command` ("empty-trash" when its kind says so).
    static ZiveHistory::Session session(const SystemJunkHistoryEntry& record, const QString& command);
    static bool keeps(Filter filter, const ZiveHistory::Session& session);

    // The histories a load publishes in order and the phase it ends in.
    struct LoadResult {
        QList<ZiveHistory> steps;
        LoadPhase phase;
    };
    static LoadResult compute(const System& system);

    // The text of the scanning phase, "Reading the operations log…".
    static QString scanningMessage();

Q_SIGNALS:
    void historyChanged();
    void phaseChanged();
    void filterChanged();
    void loaded();

private:
    void setPhase(const LoadPhase& phase);
    void publish(const LoadResult& result);

    System m_system;
    ZiveHistory m_history;
    Filter m_filter = Filter::all;
    LoadPhase m_phase;
    int m_loadCount = 0;
    quint64 m_generation = 0;
};

QString toString(HistoryStore::Filter filter);
std::optional<HistoryStore::Filter> historyFilterFromString(const QString& text);
