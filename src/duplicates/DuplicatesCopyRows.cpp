/*
 * Turns a duplicate group and the set of ticked paths into finished rows, and serves such rows to
 * QML as a list model. make() settles the texts and symbols ahead, so data() only picks a field by
 * its role. It leaves the model untouched: rows take effect once they are handed to setRows(),
 * which compares their paths with those held and either resets the model or updates single rows.
 */
#include "duplicates/DuplicatesCopyRows.h"

#include "design/ChangedRows.h"
#include "design/formats/TextCase.h"
#include "duplicates/DuplicatesPanelCopy.h"
#include "duplicates/rules/DuplicatesNaming.h"

#include <algorithm>

namespace PanelCopy = DuplicatesPanelCopy;

DuplicatesCopyRows::DuplicatesCopyRows(QObject* parent) : QAbstractListModel(parent) {}

QList<DuplicatesCopyRows::Row> DuplicatesCopyRows::make(const DuplicateGroup& group, const QSet<QString>& ticks)
{
    // Counted over the whole group first, since whether a row is the last copy depends on the
    // others. Of three members with two ticked, the count is 1 and the unticked row is the last
    // copy; with one ticked it is 2 and no row is.
    const qsizetype unticked = std::count_if(group.members.begin(), group.members.end(),
                                             [&ticks](const DuplicateFile& file) { return !ticks.contains(file.path.text()); });
    QList<Row> rows;
    rows.reserve(group.members.size());
    for (const DuplicateFile& file : group.members) {
        Row row;
        // The path keeps its exact text because the ticks are matched by it; the texts made for
        // showing go through oneLine(), as a file name may contain line breaks.
        row.path = file.path.text();
        const QString name = DuplicatesNaming::lastComponent(file.path.text());
        row.fileName = TextCase::oneLine(name);
        row.shownPath = TextCase::oneLine(file.path.text());
        row.ticked = ticks.contains(file.path.text());
        row.lastCopy = !row.ticked && unticked == 1;
        row.symbol = row.lastCopy ? QStringLiteral("lock")
                                  : (row.ticked ? QStringLiteral("checkmark.square") : QStringLiteral("square"));
        row.mark = PanelCopy::rowMark(row.ticked);
        row.pill = row.lastCopy ? PanelCopy::lastCopyPill() : QString();
        row.spokenLabel = PanelCopy::rowSpokenLabel(name, file.path.text());
        row.spokenValue = PanelCopy::rowSpokenValue(row.ticked, row.lastCopy);
        row.spokenHint = PanelCopy::rowSpokenHint(row.lastCopy);
        rows << row;
    }
    return rows;
}

int DuplicatesCopyRows::rowCount(const QModelIndex& parent) const
{
    // A valid parent asks for the children of a row, and the rows of a flat list have none.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant DuplicatesCopyRows::data(const QModelIndex& index, int role) const
{
    // isValid() already rules out negative rows, so only the upper end is left to check.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case PathRole: return row.path;
    case FileNameRole: return row.fileName;
    case ShownPathRole: return row.shownPath;
    case SymbolRole: return row.symbol;
    case TickedRole: return row.ticked;
    case LastCopyRole: return row.lastCopy;
    case MarkRole: return row.mark;
    case PillRole: return row.pill;
    case SpokenLabelRole: return row.spokenLabel;
    case SpokenValueRole: return row.spokenValue;
    case SpokenHintRole: return row.spokenHint;
    default: return {};
    }
}

QHash<int, QByteArray> DuplicatesCopyRows::roleNames() const
{
    // QML delegates read the roles by these names. A new role needs an entry here as well as a
    // case in data().
    return {{PathRole, "path"},
            {FileNameRole, "fileName"},
            {ShownPathRole, "shownPath"},
            {SymbolRole, "symbol"},
            {TickedRole, "ticked"},
            {LastCopyRole, "lastCopy"},
            {MarkRole, "mark"},
            {PillRole, "pill"},
            {SpokenLabelRole, "spokenLabel"},
            {SpokenValueRole, "spokenValue"},
            {SpokenHintRole, "spokenHint"}};
}

void DuplicatesCopyRows::setRows(QList<Row> rows)
{
    // The sizes are compared first because std::equal walks m_rows in step with the new rows and
    // would run past its end if it were shorter. Order matters as well: the same copies in another
    // order lead to a reset.
    const bool sameCopies = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(),
                      [](const Row& a, const Row& b) { return a.path == b.path; });
    if (!sameCopies) {
        // Noted before the rows are moved in, since afterwards the old size is gone.
        const bool counted = rows.size() != m_rows.size();
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        // Sent after the reset has ended, so that a listener finds the model complete. Another
        // group of the same size replaces the rows without this signal.
        if (counted)
            Q_EMIT countChanged();
        return;
    }
    // The same copies: only the rows whose ticks changed are redrawn.
    ChangedRows::update(*this, m_rows, rows);
}
