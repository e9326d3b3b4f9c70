#include "system/PropertyList.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QDir>
#include <QUrl>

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
    QTemporaryDir dir;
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

namespace {

// A binary property list of one dictionary {key: value} whose key and value
// are UTF-16 strings (where a U+0000 can hide), or, with `inArray`, the
// dictionary inside a one-element array.
QByteArray binaryDictionary(const QString& key, const QString& value, bool inArray)
{
    QByteArray objects;
    QList<int> offsets;
    const auto add = [&](const QByteArray& object) {
        offsets << int(8 + objects.size());
        objects += object;
    };
    const auto utf16 = [](const QString& text) {
        QByteArray object(1, char(0x60 | text.size()));
        for (const QChar c : text) {
            object += char(c.unicode() >> 8);
            object += char(c.unicode() & 0xff);
        }
        return object;
    };
    const int first = inArray ? 1 : 0;
    if (inArray)
        add(QByteArray("\xA1", 1) + char(1)); // [object 1]
    add(QByteArray("\xD1", 1) + char(first + 1) + char(first + 2)); // {key: value}
    add(utf16(key));
    add(utf16(value));
    QByteArray bytes = "bplist00" + objects;
    const int tableOffset = bytes.size();
    for (const int offset : offsets)
        bytes += char(offset);
    QByteArray trailer(32, '\0');
    trailer[6] = 1; // offset size
    trailer[7] = 1; // object reference size
    trailer[15] = char(offsets.size());
    trailer[31] = char(tableOffset);
    return bytes + trailer;
}

} // namespace

// The library aborts the whole process when a string or key holding U+0000
// is read through its copying calls: such lists read as damaged instead.
TEST(PropertyList, StringsAndKeysHoldingNulReadAsDamaged)
{
    const QString nul(QChar(0));
    const QVariant clean = PropertyList::parse(binaryDictionary("k\u00e9y", "v\u00e4lue", false));
    EXPECT_EQ(clean, QVariant(QVariantMap{{"k\u00e9y", "v\u00e4lue"}}));
    EXPECT_EQ(PropertyList::parse(binaryDictionary("key", "value", true)),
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
        EXPECT_FALSE(PropertyList::parse(binaryDictionary(c.key, c.value, c.inArray)).isValid())
            << qPrintable(c.key) << qPrintable(c.value);
    // XML cannot carry a NUL at all; the library refuses a reference to one.
    EXPECT_FALSE(PropertyList::parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                                     "<key>a</key><string>x&#0;y</string></dict></plist>")
                     .isValid());
}
