#include "system/probes/PropertyList.h"

#include "system/CraftedPropertyLists.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <QDir>
#include <QUrl>
#include "support/TestEnvironment.h"

// XML property lists keep dates to the second.
TEST(PropertyList, EveryKindOfValueSurvivesAWriteAndARead)
{
    const QDateTime when(QDate(2024, 5, 17), QTime(13, 45, 30), QTimeZone::utc());
    const QDateTime beforeReference(QDate(1999, 12, 31), QTime(23, 59, 59), QTimeZone::utc());
    const QVariantMap value{
        {QStringLiteral("text"), QStringLiteral("caf\u00e9 <&> \"x\"")},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("big"), qint64(5'000'000'000)},
        {QStringLiteral("negative"), qint64(-42)},
        {QStringLiteral("real"), 2.5},
        {QStringLiteral("data"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("date"), when},
        {QStringLiteral("old"), beforeReference},
        {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), QVariantMap{{QStringLiteral("k"), 3.0}}}},
        {QStringLiteral("empty"), QVariantMap()},
    };
    TestEnvironment::ThrowawayFolder dir;
    const QString path = dir.filePath(QStringLiteral("deep/er/file.plist"));
    ASSERT_TRUE(PropertyList::writeFile(path, value));
    const QVariant back = PropertyList::readFile(path);
    ASSERT_EQ(back.typeId(), QMetaType::QVariantMap);
    const QVariantMap map = back.toMap();
    EXPECT_EQ(map.keys(), value.keys());
    for (auto it = value.cbegin(); it != value.cend(); ++it) {
        if (it.key() == QLatin1String("list"))
            continue;
        EXPECT_EQ(map.value(it.key()), it.value()) << it.key().toStdString();
    }
    const QVariantList list = map.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0).toLongLong(), 1);
    EXPECT_EQ(list.at(1), QStringLiteral("two"));
    EXPECT_EQ(list.at(2).toMap().value(QStringLiteral("k")).toDouble(), 3.0);

    // The binary form reads back as the same values.
    const QByteArray binary = PropertyList::toBinary(value);
    EXPECT_TRUE(binary.startsWith("bplist00"));
    EXPECT_EQ(PropertyList::parse(binary), back);
    EXPECT_TRUE(PropertyList::toBinary(QVariant()).isEmpty());
}

TEST(PropertyList, UnreadableInputGivesNothing)
{
    EXPECT_FALSE(PropertyList::parse(QByteArray()).isValid());
    EXPECT_FALSE(PropertyList::parse("not a property list").isValid());
    EXPECT_FALSE(PropertyList::readFile(QStringLiteral("/nonexistent/file.plist")).isValid());
    // Values a property list cannot hold are left out rather than written wrong.
    const QByteArray xml = PropertyList::toXml(QVariantMap{{QStringLiteral("ok"), 1}, {QStringLiteral("url"), QUrl(QStringLiteral("x:y"))}});
    EXPECT_EQ(PropertyList::parse(xml).toMap().keys(), QStringList{QStringLiteral("ok")});
    EXPECT_TRUE(PropertyList::toXml(QVariant()).isEmpty());
    EXPECT_FALSE(PropertyList::writeFile(QDir::tempPath() + QStringLiteral("/never.plist"), QVariant()));
}

// The library aborts the whole process when a string or key holding U+0000
// is read through its copying calls: such lists read as damaged instead.
TEST(PropertyList, StringsAndKeysHoldingNulReadAsDamaged)
{
    using CraftedPropertyLists::stringDictionary;
    const QString nul(QChar(0));
    const QVariant clean = PropertyList::parse(stringDictionary({{"k\u00e9y", "v\u00e4lue"}}, false));
    EXPECT_EQ(clean, QVariant(QVariantMap{{"k\u00e9y", "v\u00e4lue"}}));
    EXPECT_EQ(PropertyList::parse(stringDictionary({{"key", "value"}}, true)),
              QVariant(QVariantList{QVariantMap{{"key", "value"}}}));

    const struct {
        QString key;
        QString value;
        bool inArray;
    } damaged[] = {
        {"key", "val" + nul, false},
        {"key" + nul, "value", false},
        {nul, "value", true},
        {"key", nul + "x", true},
    };
    for (const auto& c : damaged)
        EXPECT_FALSE(PropertyList::parse(stringDictionary({{c.key, c.value}}, c.inArray)).isValid())
            << qPrintable(c.key) << qPrintable(c.value);
    // XML cannot carry a NUL at all; the library refuses a reference to one.
    EXPECT_FALSE(PropertyList::parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                     "<key>a</key><string>x&#0;y</string></dict></plist>")
                     .isValid());
}

namespace {

// A binary property list of the given objects (object 0 at the top), with
// object references of `refSize` bytes and offsets of four.
QByteArray binaryObjects(const QList<QByteArray>& objects)
{
    QByteArray bytes = "bplist00";
    QList<quint32> offsets;
    for (const QByteArray& object : objects) {
        offsets << quint32(bytes.size());
        bytes += object;
    }
    const quint64 table = quint64(bytes.size());
    for (const quint32 offset : offsets) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += char(offset >> shift & 0xff);
    }
    QByteArray trailer(32, '\0');
    trailer[6] = 4;
    trailer[7] = 4;
    for (int i = 0; i < 8; ++i) {
        trailer[8 + i] = char(quint64(objects.size()) >> (56 - 8 * i) & 0xff);
        trailer[24 + i] = char(table >> (56 - 8 * i) & 0xff);
    }
    return bytes + trailer;
}

QByteArray ref(quint32 object)
{
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += char(object >> shift & 0xff);
    return bytes;
}

// An array marker for `count` elements (with the long form from 15 up).
QByteArray arrayOf(int count)
{
    if (count < 15)
        return QByteArray(1, char(0xA0 | count));
    return QByteArray("\xAF\x12", 2) + ref(quint32(count));
}

// Arrays inside one another, `levels` deep; each names the next one
// `times` times, the innermost is empty.
QByteArray nestedBinary(int levels, int times)
{
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i) {
        if (i == levels - 1) {
            objects << arrayOf(0);
            continue;
        }
        QByteArray object = arrayOf(times);
        for (int t = 0; t < times; ++t)
            object += ref(quint32(i + 1));
        objects << object;
    }
    return binaryObjects(objects);
}

QByteArray nestedXml(int levels)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels)
        + "<string>x</string>" + QByteArray("</array>").repeated(levels) + "</plist>";
}

int depthOf(QVariant value)
{
    int depth = 0;
    while (value.typeId() == QMetaType::QVariantList) {
        ++depth;
        const QVariantList list = value.toList();
        if (list.isEmpty())
            break;
        value = list.first();
    }
    return depth;
}

} // namespace

// The parser recurses per level, indents per level and expands every
// reference of a binary list afresh: lists nested past the bound, lists
// whose references repeat their way to millions of values, and cycles read
// as damaged, quickly and without exhausting the stack or the memory.
TEST(PropertyList, NestingExpansionAndCyclesAreBounded)
{
    EXPECT_EQ(depthOf(PropertyList::parse(nestedBinary(64, 1))), 64);
    EXPECT_EQ(depthOf(PropertyList::parse(nestedXml(64))), 64);
    for (const QByteArray& bytes : {nestedBinary(65, 1), nestedBinary(200'000, 1), nestedXml(65),
                                     nestedXml(2'000'000)})
        EXPECT_FALSE(PropertyList::parse(bytes).isValid()) << bytes.size();

    // 40 levels, each naming the next twice: 2^40 values from 400 bytes.
    EXPECT_FALSE(PropertyList::parse(nestedBinary(40, 2)).isValid());
    // An array that holds itself, and one that holds its parent.
    EXPECT_FALSE(PropertyList::parse(binaryObjects({arrayOf(1) + ref(0)})).isValid());
    EXPECT_FALSE(PropertyList::parse(binaryObjects({arrayOf(1) + ref(1), arrayOf(1) + ref(0)})).isValid());
    // References and counts beyond the tables.
    EXPECT_FALSE(PropertyList::parse(binaryObjects({arrayOf(1) + ref(7)})).isValid());
    EXPECT_FALSE(PropertyList::parse(binaryObjects({arrayOf(1000)})).isValid());

    // What programs write stays readable: one string named from many places,
    // a small dictionary shared by a few keys, and empty containers.
    QByteArray many = arrayOf(500);
    for (int i = 0; i < 500; ++i)
        many += ref(1);
    const QVariantList strings = PropertyList::parse(binaryObjects({many, QByteArray("\x51x", 2)})).toList();
    EXPECT_EQ(strings.size(), 500);
    QByteArray shared("\xD3", 1);
    shared += ref(1) + ref(2) + ref(3) + ref(4) + ref(4) + ref(4);
    const QVariant dictionaries = PropertyList::parse(
        binaryObjects({shared, "\x51" "a", "\x51" "b", "\x51" "c", QByteArray("\xD1", 1) + ref(5) + ref(6),
                       "\x51" "k", "\x51" "v"}));
    EXPECT_EQ(dictionaries.toMap().value(QStringLiteral("c")), QVariant(QVariantMap{{QStringLiteral("k"), QStringLiteral("v")}}));
    const QByteArray empties = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><array/><key>b</key>"
                               "<dict/><key>c</key><array ></array></dict></plist>";
    EXPECT_EQ(PropertyList::parse(empties).toMap().size(), 3);
}
