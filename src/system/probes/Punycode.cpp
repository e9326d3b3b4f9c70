/*
 * Turns the "xn--" labels of a host name back into Unicode text, following the Punycode scheme of
 * RFC 3492. decodeHost() passes each such label, lower-cased and without its prefix, to decode(),
 * which starts from the label's literal ASCII part and inserts one code point per encoded number.
 */
#include "system/probes/Punycode.h"

#include <QList>
#include <QStringList>

#include <cstdint>

namespace Punycode {

namespace {

constexpr std::int64_t base = 36;
constexpr std::int64_t tMin = 1;
constexpr std::int64_t tMax = 26;
constexpr std::int64_t skew = 38;
constexpr std::int64_t damp = 700;
constexpr std::int64_t initialBias = 72;
constexpr std::int64_t initialN = 128;

std::optional<std::int64_t> digitValue(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - U'a';
    if (c >= U'A' && c <= U'Z')
        return c - U'A';
    if (c >= U'0' && c <= U'9')
        return c - U'0' + 26;
    return std::nullopt;
}

// Returns the bias for the next number, so that its digit thresholds suit the size of the last
// one. The first delta is damped more strongly: 745 over 6 points becomes 1, which gives bias 0.
std::int64_t adapt(std::int64_t delta, std::int64_t points, bool first)
{
    delta = first ? delta / damp : delta / 2;
    delta += delta / points;
    std::int64_t k = 0;
    while (delta > ((base - tMin) * tMax) / 2) {
        delta /= base - tMin;
        k += base;
    }
    return k + (base - tMin + 1) * delta / (delta + skew);
}

} // namespace

std::optional<QString> decode(const QString& encoded)
{
    const QList<uint> input = encoded.toUcs4();
    // The last hyphen separates the parts, since the literal part may hold hyphens itself.
    const qsizetype delimiter = input.lastIndexOf(uint('-'));

    std::u32string output;
    qsizetype in = 0;
    if (delimiter >= 0) {
        for (qsizetype j = 0; j < delimiter; ++j) {
            if (input[j] >= 0x80)
                return std::nullopt;
            output.push_back(static_cast<char32_t>(input[j]));
        }
        in = delimiter + 1;
    }

    std::int64_t n = initialN;
    std::int64_t i = 0;
    std::int64_t bias = initialBias;
    while (in < input.size()) {
        const std::int64_t oldI = i;
        std::int64_t w = 1;
        for (std::int64_t k = base;; k += base) {
            if (in >= input.size())
                return std::nullopt; // ends inside a number
            const std::optional<std::int64_t> digit = digitValue(static_cast<char32_t>(input[in++]));
            if (!digit)
                return std::nullopt;
            std::int64_t step = 0;
            // i keeps its value from the previous insertion, so each number is a distance from
            // there; an overflow rejects the label.
            if (__builtin_mul_overflow(*digit, w, &step) || __builtin_add_overflow(i, step, &i))
                return std::nullopt;
            const std::int64_t t = k <= bias ? tMin : (k >= bias + tMax ? tMax : k - bias);
            if (*digit < t)
                break;
            if (__builtin_mul_overflow(w, base - t, &w))
                return std::nullopt;
        }
        // One number carries both code point and position. For "bcher-kva" the digits 10, 21 and 0
        // give i = 10 + 21 * 35 = 745; with length 6, n becomes 128 + 124 = 252 (ü) and i becomes
        // 1, which yields "bücher".
        const auto length = static_cast<std::int64_t>(output.size()) + 1;
        bias = adapt(i - oldI, length, oldI == 0);
        if (__builtin_add_overflow(n, i / length, &n))
            return std::nullopt;
        i %= length;
        // Surrogates and values above 0x10FFFF are not characters.
        if (n >= 0x110000 || (n >= 0xD800 && n <= 0xDFFF))
            return std::nullopt;
        output.insert(output.begin() + i, static_cast<char32_t>(n));
        // Steps past the inserted character, where the next distance starts.
        ++i;
    }

    if (output.empty())
        return std::nullopt;
    return QString::fromUcs4(output.data(), static_cast<qsizetype>(output.size()));
}

QString decodeHost(const QString& host)
{
    static const QString prefix = QStringLiteral("xn--");
    QStringList labels = host.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    for (QString& label : labels) {
        const QString lowered = label.toLower();
        if (!lowered.startsWith(prefix))
            continue;
        if (const std::optional<QString> decoded = decode(lowered.mid(prefix.size())))
            label = *decoded;
    }
    return labels.join(QLatin1Char('.'));
}

} // namespace Punycode
