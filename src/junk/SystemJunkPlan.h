#pragma once

#include "junk/JunkRemoval.h"
#include "junk/JunkSafety.h"
#include "junk/SystemJunkCleanReport.h"
#include "junk/rules/JunkCategory.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// What a clean removes: paths for the Trash and simulator runtimes to delete,
// each in plan order without repeats.
struct SystemJunkCleanRequest {
    QStringList paths;
    QStringList runtimeIdentifiers;
    bool operator==(const SystemJunkCleanRequest&) const = default;
};

// The texts of the alert shown before simulator runtimes are deleted.
struct SystemJunkRuntimePrompt {
    QString title;
    QString message;
    QString cancelTitle;
    QString destructiveTitle;
    bool cancelIsDefault = true;
    QString destructiveKeyEquivalent;
    bool operator==(const SystemJunkRuntimePrompt&) const = default;
};

// Everything the last System Junk scan found, by category, with each item's
// safety, protection, removal and tick. A plain value: the store that
// publishes it changes it on the GUI thread only, and only through the three
// mutating operations (ticks and protections); sizes, categories and
// removals change only by a new scan.
struct SystemJunkPlan {
    struct Item {
        // Why an item cannot be ticked. A skip-list rule wins over a running
        // application.
        enum class Protection {
            whitelist,  // a skip-list rule covers the path
            runningApp, // the path belongs to a running application
        };

        // The normalised absolute path; for a simulator runtime without a
        // location, its candidate's placeholder (not starting with "/").
        QString path;
        JunkCategory category = JunkCategory::userCaches;
        double bytes = 0;
        bool sizeKnown = true; // unknown sizes never count
        int count = 1;
        std::optional<QDateTime> lastUsed;
        JunkSafety safety = JunkSafety::safe;
        std::optional<QString> owningApp;
        bool isSelected = false;
        std::optional<Protection> protection;
        JunkRemoval removal;
        std::optional<QString> name; // replaces the last path component as title
        bool countsInTotal = true;   // false: counted under another entry
        std::optional<QString> sourceHost;
        std::optional<QString> detail; // a second line under the title

        // `name` when present and not empty, else the last path component.
        QString title() const;

        bool operator==(const Item&) const = default;
    };

    struct Category {
        JunkCategory kind = JunkCategory::userCaches;
        QList<Item> items; // largest first, as assembled

        double totalBytes() const;
        bool operator==(const Category&) const = default;
    };

    enum class SelectionState { none, all, some };

    QList<Category> categories; // the non-empty ones, in JunkCategory order
    QString transcript;         // the engine's dry-run output, for the screen to reveal
    std::optional<QDateTime> generatedAt;
    bool didScan = false; // false only in the empty plan a store starts with
    QString home;         // the normalised home the plan was assembled for

    // ---- Reading --------------------------------------------------------

    // All items, category by category, each in stored order.
    QList<Item> items() const;

    double totalBytes() const;        // every item that counts, the Trash included
    double selectedBytes() const;     // ticked items that count, the Trash excluded
    double reviewBytes() const;       // review and risky items, ticked or not
    int selectedReviewCount() const;  // ticked review items (risky ones not)
    int protectedCount() const;

    SelectionState selectionState(const Category& category) const;

    SystemJunkCleanRequest cleanRequest() const;
    QString confirmationMessage() const;
    std::optional<QString> runtimeDeletionWarning() const;
    std::optional<SystemJunkRuntimePrompt> runtimePrompt() const;

    // The reclaimed figure after a clean: "OK" rows, except items that were
    // already in the Trash.
    double successFigureBytes(const SystemJunkCleanReport& report) const;

    // ---- Changing ticks and protections ---------------------------------

    void toggleItem(const QString& path);
    // The same for the item at a known place (a store keeps an index).
    void toggleItemAt(qsizetype category, qsizetype item);
    void toggleCategory(JunkCategory kind);
    // `rules` as JunkWhitelist::parse gives them.
    void reapplyWhitelist(const QStringList& rules);
    // Drops the Trash category's entries that are no longer in the Trash (an
    // emptying deleted them), and the category once it holds none. True when
    // anything was dropped.
    bool dropTrashEntries(const QStringList& gone);

    bool operator==(const SystemJunkPlan&) const = default;

private:
    std::optional<std::pair<qsizetype, qsizetype>> location(const QString& path) const;
};

QString toString(SystemJunkPlan::Item::Protection protection);
std::optional<SystemJunkPlan::Item::Protection> junkProtectionFromString(const QString& text);
