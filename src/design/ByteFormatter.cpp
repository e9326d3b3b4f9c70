/*
 * Passes byte counts from QML to ByteFormat and repacks the two-part result as a map that QML can
 * read by key.
 */
#include "design/ByteFormatter.h"

#include "design/formats/ByteFormat.h"

QString ByteFormatter::string(double bytes) const
{
    return ByteFormat::string(bytes);
}

QVariantMap ByteFormatter::parts(double bytes) const
{
    const ByteFormat::Parts p = ByteFormat::parts(bytes);
    return {{QStringLiteral("value"), p.value}, {QStringLiteral("unit"), p.unit}};
}
