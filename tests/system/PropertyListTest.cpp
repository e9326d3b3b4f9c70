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
