#include "design/SymbolTable.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>

namespace {

TEST(SymbolTableTest, EveryEntryIsAGlyphOfTheIconFont)
{
    const QRawFont font(SymbolTable::fontFile(), 24);
    ASSERT_TRUE(font.isValid()) << SymbolTable::fontFile().toStdString() << " (run scripts/setup.sh)";
    EXPECT_EQ(font.familyName(), SymbolTable::fontFamily());
    for (const QString& name : SymbolTable::names()) {
        const auto codePoint = SymbolTable::codePoint(name);
        ASSERT_TRUE(codePoint);
        EXPECT_TRUE(font.supportsCharacter(*codePoint)) << name.toStdString();
    }
    EXPECT_TRUE(font.supportsCharacter(SymbolTable::fallbackGlyph().toUcs4().value(0)));
}

TEST(SymbolTableTest, UnknownNamesDrawTheFallback)
{
    EXPECT_EQ(SymbolTable::codePoint(QStringLiteral("no.such.symbol")), std::nullopt);
    EXPECT_EQ(SymbolTable::glyph(QStringLiteral("no.such.symbol")), SymbolTable::fallbackGlyph());
    EXPECT_EQ(SymbolTable::glyph(QString()), SymbolTable::fallbackGlyph());
    EXPECT_NE(SymbolTable::glyph(QStringLiteral("trash")), SymbolTable::fallbackGlyph());
    // Names are exact: letter case counts.
    EXPECT_EQ(SymbolTable::codePoint(QStringLiteral("Trash")), std::nullopt);
}

// Every symbol name written in any QML file of the program has its glyph.
// A name counts as a symbol where it is the value of a property whose name
// ends in "symbol"/"Symbol", the argument of glyph(...), or a branch of a
// conditional expression on such a property (continued lines included).
TEST(SymbolTableTest, EverySymbolNamedInQmlHasAnEntry)
{
    static const QRegularExpression symbolLine(QStringLiteral("([sS]ymbol\\s*:|glyph\\()"));
    static const QRegularExpression literal(
        QStringLiteral("(?:[sS]ymbol\\s*:|glyph\\(|\\?|\\s:)\\s*\"([a-z0-9]+(?:\\.[a-z0-9]+)*)\""));
    // The gallery names one unknown symbol on purpose, to show the fallback.
    const QSet<QString> deliberate{QStringLiteral("no.such.symbol")};

    int filesRead = 0;
    QStringList missing;
    QDirIterator it(TestEnvironment::sourceDir() + QStringLiteral("/src"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++filesRead;
        // Lines that continue a conditional expression join the line above.
        QStringList lines;
        for (const QByteArray& raw : file.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            const QString trimmed = line.trimmed();
            if (!lines.isEmpty() && (trimmed.startsWith(u':') || trimmed.startsWith(u'?')))
                lines.last() += u' ' + trimmed;
            else
                lines.append(line);
        }
        for (const QString& line : lines) {
            if (!symbolLine.match(line).hasMatch())
                continue;
            for (auto m = literal.globalMatch(line); m.hasNext();) {
                const QString name = m.next().captured(1);
                if (!deliberate.contains(name) && !SymbolTable::codePoint(name))
                    missing.append(path.section(u'/', -2) + u' ' + name);
            }
        }
    }
    EXPECT_GT(filesRead, 0);
    EXPECT_TRUE(missing.isEmpty()) << "symbols without a glyph:\n" << missing.join('\n').toStdString();
}

} // namespace
