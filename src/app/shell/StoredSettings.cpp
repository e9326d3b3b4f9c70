/*
 * Vets raw stored values: the stored type is tested first, then the value, and a refusal comes
 * back as an empty optional.
 */
#include "app/shell/StoredSettings.h"

#include <cmath>

namespace StoredSettings {

std::optional<double> statusInterval(const QVariant& stored)
{
    double seconds = 0;
    switch (stored.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        seconds = stored.toDouble();
        break;
    case QMetaType::QString: {
        // The settings file keeps every value as text: accept exactly a
        // decimal number, nothing that merely begins with one.
        bool ok = false;
        // Outer spaces are dropped, so " 2.5 " gives 2.5, while "2s" fails the conversion.
        const QString text = stored.toString().trimmed();
        seconds = text.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        break;
    }
    default:
        return std::nullopt;
    }
    // NaN compares false with both bounds, so without isfinite it would pass the range test.
    if (!std::isfinite(seconds) || seconds < kMinimumStatusInterval || seconds > kMaximumStatusInterval)
        return std::nullopt;
    return seconds;
}

std::optional<QString> ziveBinaryPath(const QVariant& stored)
{
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString path = stored.toString();
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace StoredSettings
