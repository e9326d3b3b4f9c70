/*
 * Checks counting characters, taking the first few and shortening with an ellipsis on one sample
 * string, with lengths given in whole visible characters rather than UTF-16 units.
 */
#include "platform/Graphemes.h"

#include <gtest/gtest.h>

// Letters with marks, surrogate pairs, a joined family and CR LF each count
// as one character and are never cut apart.
TEST(Graphemes, CountsLeadsAndShortensWholeCharacters)
{
    const QString face = QStringLiteral("\U0001F600");
    const QString accented = QStringLiteral("e\u0301");
    const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    // Six characters in sixteen UTF-16 units: 1 for the a, 2 for the face, 2 for the accented e, 8
    // for the family, 2 for CR LF and 1 for the z.
    const QString text = QStringLiteral("a") + face + accented + family + QStringLiteral("\r\nz");

    EXPECT_EQ(Graphemes::count(QString()), 0);
    EXPECT_EQ(Graphemes::count(text), 6);

    const struct { qsizetype characters; QString leading; } leads[] = {
        {0, QString()},
        {1, QStringLiteral("a")},
        {2, QStringLiteral("a") + face},
        {3, QStringLiteral("a") + face + accented},
        {4, QStringLiteral("a") + face + accented + family},
        {5, QStringLiteral("a") + face + accented + family + QStringLiteral("\r\n")},
        {9, text},
    };
    for (const auto& c : leads)
        EXPECT_EQ(Graphemes::leading(text, c.characters), c.leading) << c.characters;

    const QString ellipsis(QChar(0x2026));
    // The ellipsis counts towards the limit: 5 keeps four characters plus the ellipsis, 1 leaves
    // room for nothing else, and 0 gives an empty string.
    const struct { qsizetype limit; QString shortened; } cuts[] = {
        {6, text},
        {7, text},
        {5, QStringLiteral("a") + face + accented + family + ellipsis},
        {3, QStringLiteral("a") + face + ellipsis},
        {1, ellipsis},
        {0, QString()},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(Graphemes::shortened(text, c.limit), c.shortened) << c.limit;
}
