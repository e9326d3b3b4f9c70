#include "design/formats/ByteFormat.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>

namespace ByteFormat {

namespace {

// Locale-independent fixed-point printing: a point as separator, no grouping,
// whatever locale the process runs in.
QString fixed(double value, int decimals)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

bool isBlankOrTab(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

} // namespace

const QStringList& units()
{
    static const QStringList table{QStringLiteral("B"),  QStringLiteral("KB"), QStringLiteral("MB"),
                                   QStringLiteral("GB"), QStringLiteral("TB"), QStringLiteral("PB")};
    return table;
}

QString string(double bytes)
{
    // No caller passes these; a dash reads better than "inf PB".
    if (!std::isfinite(bytes))
        return QStringLiteral("— B");

    const double a = std::fabs(bytes);
    QString number;
    QString unit;
    if (std::round(a) < 1000.0) {
        number = fixed(a, 0);
        unit = units().at(0);
    } else {
        double x = a / 1000.0;
        int index = 1;
        const int terabytes = 4;
        auto roundsToThousand = [](double v) { return std::round(v * 10.0) / 10.0 >= 1000.0; };
        while (roundsToThousand(x) && index < terabytes) {
            x /= 1000.0;
            ++index;
        }
        if (index == terabytes && roundsToThousand(x)) {
            x /= 1000.0;
            ++index;
        }
        number = fixed(x, 1);
        unit = units().at(index);
    }
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    return sign + number + QLatin1Char(' ') + unit;
}

Parts parts(double bytes)
{
    const QStringList pieces = string(bytes).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    Parts result;
    result.value = pieces.isEmpty() ? QStringLiteral("0") : pieces.first();
    result.unit = pieces.isEmpty() ? QStringLiteral("B") : pieces.last();
    return result;
}

std::optional<double> parse(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(text.at(end - 1)))
        --end;
    const QString upper = text.mid(begin, end - begin).toUpper();

    static const QRegularExpression pattern(QStringLiteral(R"(^([0-9]+(?:\.[0-9]+)?)\s*([KMGTP]?I?B?)$)"));
    const QRegularExpressionMatch match = pattern.match(upper);
    if (!match.hasMatch())
        return std::nullopt;

    bool ok = false;
    const double number = match.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;

    const QString unit = match.captured(2);
    double factor = 1.0;
    if (!unit.isEmpty()) {
        switch (unit.at(0).toLatin1()) {
        case 'K': factor = 1024.0; break;
        case 'M': factor = 1048576.0; break;
        case 'G': factor = 1073741824.0; break;
        case 'T': factor = 1099511627776.0; break;
        case 'P': factor = 1125899906842624.0; break;
        default: break;
        }
    }
    return number * factor;
}

} // namespace ByteFormat
