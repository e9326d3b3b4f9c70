#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QModelIndex>

// A list model given rows that are the same ones in the same places: only the
// rows that differ are stored and announced, so a delegate keeps its focus,
// its hover and its scroll place while one of its texts changes.
namespace ChangedRows {

template <class Row>
void update(QAbstractListModel& model, QList<Row>& rows, const QList<Row>& next)
{
    Q_ASSERT(rows.size() == next.size());
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (next.at(i) == rows.at(i))
            continue;
        rows[i] = next.at(i);
        const QModelIndex at = model.index(int(i));
        Q_EMIT model.dataChanged(at, at);
    }
}

} // namespace ChangedRows
