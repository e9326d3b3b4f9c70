/*
 * Brings names to one Unicode form before they are tested or ordered, so that two spellings of the
 * same text compare alike. The folding, equivalence and ordering functions all build on
 * composed(), while hasPrefix expects its caller to have done that already.
 */
#include "leftovers/LeftoverText.h"

#include "platform/Graphemes.h"

#include <algorithm>

namespace LeftoverText {

QString composed(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C);
}

QString folded(const QString& text)
{
    return composed(text).toLower();
}

qsizetype characterCount(const QString& text)
{
    return Graphemes::count(text);
}

namespace {

// A code point that joins the character before it.
bool extendsPrevious(const QString& text, qsizetype index)
{
    char32_t point = text.at(index).unicode();
    if (QChar::isHighSurrogate(point) && index + 1 < text.size()
        && text.at(index + 1).isLowSurrogate())
        point = QChar::surrogateToUcs4(text.at(index), text.at(index + 1));
    // The zero-width joiner is a format character, not a mark, so the category switch below would
    // miss it.
    if (point == 0x200D || (point >= 0xFE00 && point <= 0xFE0F) || (point >= 0xE0100 && point <= 0xE01EF))
        return true;
    switch (QChar::category(point)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

// With prefix "com.x" and text "com.x" followed by U+0301, the accent belongs to the x, so the
// answer is false.
bool hasPrefix(const QString& text, const QString& prefix)
{
    if (!text.startsWith(prefix))
        return false;
    // Leaving here on equal lengths also keeps the index passed below inside the text.
    if (text.size() == prefix.size() || prefix.isEmpty())
        return true;
    return !extendsPrevious(text, prefix.size());
}

bool equivalent(const QString& a, const QString& b)
{
    return a == b || composed(a) == composed(b);
}

bool scalarLess(const QString& a, const QString& b)
{
    // UTF-8 byte order is scalar-value order.
    return composed(a).toUtf8() < composed(b).toUtf8();
}

// Each name's key is computed once instead of in every comparison, as scalarLess would do. The
// original spellings are written back, and equivalent names keep their input order.
void sortByScalar(QStringList& names)
{
    std::vector<std::pair<QByteArray, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString& name : names)
        keyed.emplace_back(composed(name).toUtf8(), name);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = keyed[size_t(i)].second;
}

} // namespace LeftoverText
