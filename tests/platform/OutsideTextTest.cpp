// Files other programs or fixtures leave for us, read strictly: what is not
// a finite number or not valid text is refused, never bent into a value.
#include "platform/ConfigLines.h"
#include "platform/FileIndex.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QVariantMap>

namespace {

using TestEnvironment::s;

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(OutsideText, ConfigLinesRefuseAFileCutShortOrNotUtf8)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<QStringList> entries;
    };
    const QList<Case> cases{
        {"whole", "/data/caf\xC3\xA9\n# note\n  /data/b \n", QStringList{s("/data/caf\u00E9"), s("/data/b")}},
        {"a byte-order mark first", "\xEF\xBB\xBF/data/a\n", QStringList{s("/data/a")}},
        // The last character cut after its first byte: a decoder that waits
        // for more input would read "/data/caf".
        {"the last character cut short", "/data/a\n/data/caf\xC3", std::nullopt},
        {"a byte that is no UTF-8", "/data/caf\xE9\n", std::nullopt},
    };
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(s("lines"));
        write(path, c.bytes);
        EXPECT_EQ(ConfigLines::read(path), c.entries);
    }
}

TEST(OutsideText, TheFixtureIndexSkipsSizesNoFileCanHave)
{
    TestEnvironment::ThrowawayFolder home;
    ASSERT_TRUE(home.isValid());
    const QString index = home.filePath(s("index.json"));
    write(index, R"([{"path":"huge.bin","size":1e300},{"path":"past64bits.bin","size":9.3e18},)"
                 R"({"path":"negative.bin","size":-5},{"path":"text.bin","size":"12"},)"
                 R"({"path":"top.bin","size":9.2e18},{"path":"fine.bin","size":12}])");
    const auto query = FileIndex::fixtureReader(index, home.path())(FileIndex::Request{home.path(), 0, {}});
    ASSERT_TRUE(query);
    QStringList paths;
    QList<qint64> sizes;
    for (const QVariant& result : query->results()) {
        const QVariantMap item = result.toMap();
        paths << item.value(FileIndex::kPath).toString().section(QLatin1Char('/'), -1);
        sizes << item.value(FileIndex::kSize).toLongLong();
    }
    EXPECT_EQ(paths, (QStringList{s("top.bin"), s("fine.bin")}));
    EXPECT_EQ(sizes, (QList<qint64>{9'200'000'000'000'000'000, 12}));
}

} // namespace
