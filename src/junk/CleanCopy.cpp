/*
 * Joins a formatted size with an app count; counts of 0 and -2 both read "0 apps".
 */
#include "junk/CleanCopy.h"

#include "design/formats/ByteFormat.h"

#include <QtGlobal>

namespace CleanCopy {

QString leftoverLine(double bytes, int apps)
{
    return ByteFormat::string(bytes) + QStringLiteral(" left behind by ") + QString::number(qMax(apps, 0))
        + (apps == 1 ? QStringLiteral(" app") : QStringLiteral(" apps"));
}

} // namespace CleanCopy
