#include "system/probes/PropertyList.h"

#include "system/CraftedPropertyLists.h"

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
