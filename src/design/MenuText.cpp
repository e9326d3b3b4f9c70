/*
 * Adds or removes ampersand marks in menu labels and turns an action's shortcut into display text,
 * keeping no state.
 */
#include "design/MenuText.h"

#include "design/formats/KeyText.h"

#include <QKeySequence>

namespace MenuText {

QString escaped(const QString& label)
{
    QString text = label;
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QString shown(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An "&" at the very end marks nothing and stays: "A&&B&C&" gives "A&BC&".
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            // "&&" is one ampersand; "&x" is x, its mark dropped.
            ++i;
        }
        out.append(text[i]);
    }
    return out;
}

QString shortcut(const QVariant& sequence)
{
    QKeySequence keys;
    // Strings are tested before int because "5" would also convert to a number; 0 leaves the
    // sequence empty.
    if (sequence.metaType().id() == QMetaType::QKeySequence)
        keys = sequence.value<QKeySequence>();
    else if (sequence.metaType().id() == QMetaType::QString)
        return KeyText::keys(sequence.toString()); // one rule with the hints
    else if (sequence.canConvert<int>() && sequence.toInt() != 0)
        keys = QKeySequence(QKeySequence::StandardKey(sequence.toInt()));
    return keys.toString(QKeySequence::NativeText);
}

} // namespace MenuText
