#include "design/formats/AvailableSpace.h"

#include "design/formats/ByteFormat.h"

#include <limits>

namespace AvailableSpace {

QString line(quint64 free, quint64 purgeable)
{
    // The sum is held at the top instead of wrapping to a tiny number.
    const quint64 total = free > std::numeric_limits<quint64>::max() - purgeable
                              ? std::numeric_limits<quint64>::max()
                              : free + purgeable;
    if (purgeable != 0) {
        return ByteFormat::string(double(total)) + QStringLiteral(" available (incl. ")
               + ByteFormat::string(double(purgeable)) + QStringLiteral(" purgeable)");
    }
    return ByteFormat::string(double(free)) + QStringLiteral(" available");
}

} // namespace AvailableSpace
