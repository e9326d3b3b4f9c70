#pragma once

#include "engine/CommandResult.h"
#include "engine/ZiveCLIError.h"
#include "platform/Expected.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

class ZiveCLI;

// The engine's cleaning preview as we read it. During "clean --dry-run" the
// engine writes what it would clean to ~/.config/zive/clean-list.txt:
// sections of paths, each with an optional size, file count and remark. We
// only read that file, and only when the run we started wrote it.
struct CleanPlan {
    struct Item {
        QUuid id;             // new for every parsed line, so equal lines stay two items
        QString path;         // as printed, trimmed, a leading tilde expanded
        double bytes = 0;     // 0 when no size was read
        bool sizeKnown = false;
        qint64 count = 1;     // files the entry stands for; at least 1
        bool isSelected = true;     // false when counted under another entry
        bool countsInTotal = true;  // whether the bytes add to the section's total
        bool operator==(const Item&) const = default;
    };

    struct Category {
        QUuid id;
        QString name;
        QList<Item> items;    // largest first
        // The sum of bytes over the items that count in the total.
        double countedTotal() const;
        bool operator==(const Category&) const = default;
    };

    QList<Category> categories;          // largest counted total first
    QString transcript;                  // what the engine printed, as printed
    std::optional<QDateTime> generatedAt;
    QString previewPath = defaultPreviewPath();

    bool operator==(const CleanPlan&) const = default;

    // The largest preview file read; a larger one reads as no preview.
    static constexpr qint64 previewCap = 64 * 1024 * 1024;

    // The current user's home folder (also in fixture mode: the engine
    // writes there) with ".config/zive/clean-list.txt" appended.
    static QString defaultPreviewPath();

    // Parses and sorts a whole preview file. Never fails: lines it does not
    // understand are skipped.
    static CleanPlan parse(const QString& previewFile, const QString& transcript);

    // One trimmed line to an item, when it is an item line.
    static std::optional<Item> parseItemLine(const QString& line);

    // A copy holding only the items System Junk may remove, without the
    // sections that are left empty. The order is kept.
    CleanPlan keepingDeletableItems(const QString& home) const;

    // Runs "clean --dry-run" through the shared engine runner (10 minutes at
    // most) and reads the preview it wrote, narrowed to deletable items under
    // the current user's home folder. Blocks its caller; a failed run comes
    // back unchanged, a non-zero exit status is no failure.
    static Expected<CleanPlan, ZiveCLIError> scan();
    static Expected<CleanPlan, ZiveCLIError> scan(ZiveCLI& engine, const QString& previewPath, const QString& home);

    // What a finished "clean --dry-run" run left: the preview file when the
    // run wrote it (modified no more than 2 seconds before `runStart`; a
    // regular file at the path itself, within `previewCap`), read and
    // narrowed to deletable items under `home`; otherwise the empty plan with
    // the run's transcript. A non-zero exit status changes nothing.
    static CleanPlan fromRun(const CommandResult& run, const QDateTime& runStart,
                             const QString& previewPath, const QString& home);

    // The run's standard output, and its standard error after a line feed
    // when there is any.
    static QString transcriptOf(const CommandResult& run);
};
