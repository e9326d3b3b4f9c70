#pragma once

#include "design/PillTone.h"
#include "engine/ZiveHistory.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Every text and display decision of the History screen, as pure functions of
// the history. The screen's QML only lays them out.
namespace HistoryViewCopy {

// ---- Summary tiles ------------------------------------------------------------

struct Tile {
    QString title;
    QString value;
    QString unit;    // empty: none shown
    QString tint;    // a Palette token name
    QString caption;
    bool operator==(const Tile&) const = default;
};

// Sessions dated in the month of `now` (local calendar); undated never count.
qint64 sessionsThisMonth(const ZiveHistory& history, const QDateTime& now);
// Sums that stop at the largest value rather than wrapping.
qint64 failedCount(const ZiveHistory& history);
qint64 itemsRemoved(const ZiveHistory& history);
// "Total freed", "This month", "Items removed", "Apps uninstalled".
QList<Tile> tiles(const ZiveHistory& history, const QDateTime& now);
QString tileSymbol(); // "clock.arrow.circlepath"

// ---- Sessions -------------------------------------------------------------------

QString title(const QString& command);
QString sessionTitle(const ZiveHistory::Session& session);
QString sessionDetail(const ZiveHistory::Session& session);
bool isPartial(const ZiveHistory::Session& session);
QString statusText(const ZiveHistory::Session& session); // "Partial" / "Completed"
PillTone statusTone(const ZiveHistory::Session& session);
// The freed amount, or "—" when nothing was freed or it does not read.
QString sizeText(const ZiveHistory::Session& session);
// How long ago it started, or the date text itself when it does not read.
QString timeText(const ZiveHistory::Session& session, const QDateTime& now);

inline constexpr int kMaxSessionRows = 60;
inline constexpr int kMaxDeletionRows = 12;
inline constexpr int kChartDays = 14;

// ---- Deletions -----------------------------------------------------------------

// A pill holds a word or two: a longer status is shortened to this many
// characters, and the row's tooltip gives it whole.
inline constexpr qsizetype kMaxPillCharacters = 16;

// The status, else the mode; "Item" when it names the engine (logged through
// `log`, by default to standard error). A Duplicates move's status, "kept: "
// and the path of the copy that stayed, reads "kept": the path goes to the
// row's second line (keptLine), never into the pill.
QString deletionPill(const ZiveHistory::Deletion& deletion,
                     const std::function<void(const QString&)>& log = {});
// The path, or "Removed item" when it names the engine (not logged).
QString deletionPath(const ZiveHistory::Deletion& deletion);
QString deletionSize(const ZiveHistory::Deletion& deletion);
// "Permanent. The Trash cannot restore this." for a removal that went through.
std::optional<QString> permanentNotice(const QString& mode, const QString& status);
// The copy that stayed in its group when a Duplicates move took this one:
// the path of a status "kept: <path>"; none for any other status.
std::optional<QString> keptPath(const ZiveHistory::Deletion& deletion);
// "Kept copy: <path>", the row's second line for a Duplicates move; none
// for other rows, and none when the kept path names the engine.
std::optional<QString> keptLine(const ZiveHistory::Deletion& deletion);
// The spoken label of a row with a second line (the permanent notice or the
// kept copy): path, pill, size and that line.
QString deletionAccessibilityLabel(const ZiveHistory::Deletion& deletion, const QString& notice,
                                   const std::function<void(const QString&)>& log = {});
// The row's tooltip, one line each: the whole path (elided in the row), the
// kept copy's line and a status the pill shortened. Never logs.
QString deletionToolTip(const ZiveHistory::Deletion& deletion);

// ---- Fixed words --------------------------------------------------------------

QString sessionsTitle();       // "Sessions"
QString deletionsTitle();      // "Deletions"
QString chartTitle();          // "Freed per day"
QString chartCaption();        // "last 14 days"
QString revealLogTitle();      // "Reveal Log"
QString noSessionsTitle();     // "No sessions recorded"
QString noSessionsDetail();
QString noDeletionsTitle();    // "No deletions recorded"

// Keys of rows: the record's identity and its position, since two records
// can share an identity.
QString rowKey(const QString& identity, qsizetype position);

} // namespace HistoryViewCopy
