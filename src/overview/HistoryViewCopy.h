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

// The status, else the mode; "Item" when it names the engine (logged through
// `log`, by default to standard error).
QString deletionPill(const ZiveHistory::Deletion& deletion,
                     const std::function<void(const QString&)>& log = {});
// The path, or "Removed item" when it names the engine (not logged).
QString deletionPath(const ZiveHistory::Deletion& deletion);
QString deletionSize(const ZiveHistory::Deletion& deletion);
// "Permanent. The Trash cannot restore this." for a removal that went through.
std::optional<QString> permanentNotice(const QString& mode, const QString& status);
// The spoken label of a row with a notice: path, pill, size and notice.
QString deletionAccessibilityLabel(const ZiveHistory::Deletion& deletion, const QString& notice,
                                   const std::function<void(const QString&)>& log = {});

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
