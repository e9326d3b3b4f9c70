#pragma once

#include <QList>

#include <algorithm>

// The totals the Dev Artifacts and Installers stores publish over their rows:
// each row has `bytes` and `isSelected`. Byte sums are doubles, as QML reads
// them.
namespace TickedRows {

template <typename Row>
double totalBytes(const QList<Row>& rows)
{
    double sum = 0;
    for (const Row& row : rows)
        sum += row.bytes;
    return sum;
}

template <typename Row>
double selectedBytes(const QList<Row>& rows)
{
    double sum = 0;
    for (const Row& row : rows) {
        if (row.isSelected)
            sum += row.bytes;
    }
    return sum;
}

template <typename Row>
int selectedCount(const QList<Row>& rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), [](const Row& row) { return row.isSelected; }));
}

} // namespace TickedRows
