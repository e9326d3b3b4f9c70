#pragma once

#include <QString>
#include <QtGlobal>

// The free-space line under the sidebar and in the Disk Map headline.
namespace AvailableSpace {

// One labelled share of a volume, drawn by the capacity bar.
struct Segment {
    QString label;
    quint64 bytes = 0;
    bool operator==(const Segment&) const = default;
};

// "50.0 GB available" or "55.0 GB available (incl. 5.0 GB purgeable)".
QString line(quint64 free, quint64 purgeable);

} // namespace AvailableSpace
