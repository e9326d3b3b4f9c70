#pragma once

#include "bigforgotten/rules/BigForgottenItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <variant>

// The pure rules that turn the scanned rows into what the screen shows: the
// filter query, an item's last activity, its kind and location, the
// projection of the rows through a query, the texts of an empty view, the
// view after a scan, the select-all limits and the bytes a selection frees.
// Values in, values out; any thread.
namespace BigForgotten {

enum class ViewMode { big, forgotten, both };
QList<ViewMode> allViewModes();
QString title(ViewMode view);

inline size_t qHash(ViewMode view, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(view), seed);
}

struct Thresholds {
    qint64 bytes = 100'000'000;
    int months = 12;
    bool operator==(const Thresholds&) const = default;
};

enum class Kind { any, video, audio, image, archive, app, document, developer, other };
QList<Kind> allKinds();
QString toString(Kind kind);
std::optional<Kind> kindFromString(const QString& text);

enum class LocationBucket { any, downloads, desktop, documents, movies, library, other };
QList<LocationBucket> allLocationBuckets();
QString toString(LocationBucket bucket);
std::optional<LocationBucket> locationBucketFromString(const QString& text);

// The filter of the list.
struct Query {
    ViewMode view = ViewMode::both;
    Thresholds thresholds;
    bool showCloudOnly = false;
    QString nameContains;
    Kind kind = Kind::any;
    LocationBucket location = LocationBucket::any;
    bool hideUnindexed = false;

    // Whether the name, kind, location or index filter narrows the list:
    // what tells an empty list caused by them from a view with no rows.
    bool narrows() const;
    bool operator==(const Query&) const = default;
};

// The query last used for each scope, kept until quit.
struct ScopeMemory {
    QHash<QString, Query> saved;
    // The query saved under exactly this path, else the default one.
    Query restored(const QString& scope) const;
    bool operator==(const ScopeMemory&) const = default;
};

// The file index's dates of one file.
struct SpotlightRecord {
    std::optional<double> lastOpened; // seconds since 1970
    std::optional<double> dateAdded;
    bool operator==(const SpotlightRecord&) const = default;
};

// One ticked row and the paths of it that are to be moved.
struct SelectedItem {
    Candidate item;
    QStringList paths;
    bool operator==(const SelectedItem&) const = default;
};

// What an empty view shows.
struct EmptyList {
    QString title;
    QString hint;
    std::optional<ViewMode> switchTo; // another view that has rows
    bool operator==(const EmptyList&) const = default;
};

// Why select-all is refused; the sentence for each is the screen's.
struct SelectAllBlock {
    struct TooManyRows {
        int count = 0;
        bool operator==(const TooManyRows&) const = default;
    };
    struct TooLarge {
        qint64 bytes = 0;
        bool operator==(const TooLarge&) const = default;
    };
    struct NothingSelectable {
        bool operator==(const NothingSelectable&) const = default;
    };
    std::variant<TooManyRows, TooLarge, NothingSelectable> value = NothingSelectable{};
    bool operator==(const SelectAllBlock&) const = default;
};

struct SelectAll {
    struct Ready {
        QSet<ItemID> ids;
        qint64 bytes = 0;
        bool operator==(const Ready&) const = default;
    };
    std::variant<Ready, SelectAllBlock> value = SelectAllBlock{};
    bool operator==(const SelectAll&) const = default;
};

namespace Rules {

// Select-all refuses more rows than this, or more bytes than the next.
inline constexpr int kSelectAllRows = 500;
inline constexpr qint64 kSelectAllBytes = 200'000'000'000;
// A file is old enough to be forgotten a week after its last change.
inline constexpr double kForgottenGraceSeconds = 604'800;

// The latest of the record's last-opened date, the modification date and the
// date added (else the creation date); ties keep that order.
LastActivity lastActivity(const std::optional<SpotlightRecord>& record, double modified, double created);

// The kind of a row (never `any`): a package is an application; a file goes
// by its extension.
Kind kind(const Candidate& row);
// The kind of a lower-case extension (files only).
Kind kindOfExtension(const QString& extension);

// The home folder a path lies in (never `any`).
LocationBucket location(const QString& path, const QString& home);

// The rows to show for a query, in display order: larger first, equal sizes
// by path in Unicode scalar order. `now` in seconds since 1970; the months of
// the forgotten age are calendar months in `zone` (an invalid zone gives no
// cutoff, so nothing is forgotten).
QList<Candidate> project(const QList<Candidate>& rows, const Query& query, double now, const QTimeZone& zone,
                         const QString& home);
// The same as positions in `rows`: what a list over a large scan shows
// without copying its rows.
QList<qsizetype> projectIndices(const QList<Candidate>& rows, const Query& query, double now,
                                const QTimeZone& zone, const QString& home);

EmptyList emptyList(ViewMode selected, const QHash<ViewMode, int>& counts);
ViewMode viewAfterScan(const QHash<ViewMode, int>& counts, std::optional<ViewMode> pickedDuringScan);
SelectAll selectAll(const QList<Candidate>& rows);
// The bytes freed: only items moved with every link free their space.
qint64 reclaim(const QList<SelectedItem>& items);

// The "--bp4-project" launch: times the projection of a fixed list, prints
// its summary and one line per run, and answers whether it failed.
bool releaseProjectFailed();

} // namespace Rules
} // namespace BigForgotten
