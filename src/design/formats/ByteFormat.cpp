/*
 * Writes byte counts in steps of 1000 and reads size texts in steps of 1024, so 1500 is shown as
 * "1.5 KB" and that text reads back as 1536. parts() chooses the figure and its unit, and string()
 * joins them. parse() evens out blanks and case before matching the whole text against one
 * pattern.
 */
#include "design/formats/ByteFormat.h"

#include "design/formats/FigureText.h"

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
    // A value that needs more than the buffer's 64 characters ends here.
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

// A size as shown (its unit held by a no-break space) reads back as well.
bool isBlankOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == FigureText::kUnitSpace;
}

} // namespace

const QStringList& units()
{
    static const QStringList table{QStringLiteral("B"),  QStringLiteral("KB"), QStringLiteral("MB"),
                                   QStringLiteral("GB"), QStringLiteral("TB"), QStringLiteral("PB")};
    return table;
}

Parts parts(double bytes)
{
    // No caller passes these; a dash reads better than "inf PB".
    if (!std::isfinite(bytes))
        return {QStringLiteral("—"), units().at(0)};

    const double a = std::fabs(bytes);
    QString number;
    QString unit;
    // Rounded before comparing, so 999.6 moves on to "1.0 KB" instead of showing as "1000 B".
    if (std::round(a) < 1000.0) {
        number = fixed(a, 0);
        unit = units().at(0);
    } else {
        double x = a / 1000.0;
        int index = 1;
        const int terabytes = 4;
        // Tests the figure as it will be printed, to one decimal: 999960 bytes are 999.96 KB,
        // which would print as "1000.0 KB", so they become "1.0 MB".
        auto roundsToThousand = [](double v) { return std::round(v * 10.0) / 10.0 >= 1000.0; };
        while (roundsToThousand(x) && index < terabytes) {
            x /= 1000.0;
            ++index;
        }
        // The last step, to PB, is taken at most once; larger values stay in PB and the index
        // stays inside units().
        if (index == terabytes && roundsToThousand(x)) {
            x /= 1000.0;
            ++index;
        }
        number = fixed(x, 1);
        unit = units().at(index);
    }
    const QString sign = bytes < 0 ? QStringLiteral("-") : QString();
    return {sign + number, unit};
}

QString string(double bytes)
{
    const Parts figure = parts(bytes);
    return FigureText::withUnit(figure.value, figure.unit);
}

std::optional<double> parse(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlankOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isBlankOrTab(text.at(end - 1)))
        --end;
    // After this the pattern needs just upper case and plain spaces.
    const QString upper = text.mid(begin, end - begin).toUpper().replace(FigureText::kUnitSpace, QLatin1Char(' '));

    // A sign, a grouping comma or any trailing word fails the match and gives no value.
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
        // The first letter alone decides, so "KB", "KiB" and "K" share a factor; "B" takes the
        // default and counts single bytes.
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
