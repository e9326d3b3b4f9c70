#pragma once

#include <QString>

#include <optional>

// One maintenance task of the Optimize screen: what it is, what the last
// inspection or run found, and whether it is ticked for the next run.
struct OptimizeTask {
    // The latest inspection or run result. Persisted and compared as the
    // case's name.
    enum class Status {
        needsAttention, // inspection found work to do
        applied,        // a run did the task
        healthy,        // nothing to do
        skipped,        // not run: left off, refused, cancelled or not offered
        failed,         // a run step failed
        whitelisted,    // listed in the user's Optimize exclusions
        unavailable,    // cannot run here, or not offered
        unknown,        // not inspected
    };

    QString key;    // stable identifier, one of the catalogue's
    QString name;   // display name
    QString detail; // one-line description
    bool requiresPrivileges = false;
    Status status = Status::unknown;
    QString note; // the sentence that goes with `status`
    bool isSelected = false;
    bool deletes = false; // read only by the destructive-run rule
    bool optIn = false;   // inspection never ticks it
    bool runnable = false;
    QString confirmation; // the line the run prompt lists for it

    bool operator==(const OptimizeTask&) const = default;

    // Whether the user may tick or untick it.
    bool canChoose() const;
    // The badge text of its status.
    QString statusLabel() const;
};

QString toString(OptimizeTask::Status status);
// The status of its case name, exactly ("applied"); nothing for any other text.
std::optional<OptimizeTask::Status> optimizeTaskStatusFromString(const QString& text);
