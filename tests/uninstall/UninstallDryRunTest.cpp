#include "UninstallTestSupport.h"

#include "platform/TildeExpansion.h"

using namespace UninstallTestSupport;

namespace {

constexpr double MiB = 1024.0 * 1024.0;

struct Row {
    QString path;
    double bytes;
    QString category;
    bool isApplication;
};

QList<Row> rows(const QString& transcript)
{
    QList<Row> list;
    for (const UninstallPreview::Leftover& leftover : UninstallStore::parsePreview(transcript, s("/Applications/X.app")).leftovers)
        list.append({leftover.path, leftover.bytes, leftover.category, leftover.isApplication});
    return list;
}

QString home()
{
    return TildeExpansion::expand(s("~"));
}

} // namespace

TEST(UninstallDryRun, HeadersPromptsAndCountsYieldNothing)
{
    const QString transcript = s("Uninstall dry run: Example\n"
                                 "Matched 1 application\n"
                                 "Files to be removed:\n"
                                 "Proceed with uninstall? [y/N] y\n"
                                 "=== Summary /Applications/Example.app ===\n"
                                 "WOULD REFRESH caches /Library/Caches/x\n"
                                 "Enter confirm to go on /Library/y\n"
                                 "   \t  \n");
    EXPECT_TRUE(rows(transcript).isEmpty());
    EXPECT_TRUE(rows({}).isEmpty());
    // The "=" test needs the sign first after trimming: elsewhere the line counts.
    ASSERT_EQ(rows(s("a = /Library/Caches/x")).size(), 1);
    const UninstallPreview preview = UninstallStore::parsePreview(s("/Library/Caches/x"), s("/Applications/X.app"));
    EXPECT_EQ(preview.appPath, s("/Applications/X.app"));
}

TEST(UninstallDryRun, LinesByTable)
{
    const struct {
        const char* line;
        QString path; // empty: no leftover
        double bytes;
        const char* category;
        bool isApplication;
    } cases[] = {
        // Any path that ends ".app" counts as an application.
        {"  ~/Library/Caches/com.example.app  12.5 MB", home() + s("/Library/Caches/com.example.app"), 12.5 * MiB,
         "Caches", true},
        {"/Applications/Example.app (48 MB)", s("/Applications/Example.app"), 48 * MiB, "Application", true},
        // A path ends at the first blank or comma; other trailing characters stay.
        {"/Applications/Two Words.app", s("/Applications/Two"), 0, "Application", false},
        {"/Library/Logs/a.log, 3 KB", s("/Library/Logs/a.log"), 3 * 1024.0, "Logs", false},
        {"/Library/Preferences/p.plist:", s("/Library/Preferences/p.plist:"), 0, "Preferences", false},
        // Case matters, and "~" needs a slash after it.
        {"/applications/x", {}, 0, "", false},
        {"~user/x", {}, 0, "", false},
        // Row 1 of the category table comes before row 8; row 8 is not in row 9.
        {"/Library/Containers/com.example.app/Data/Library/Caches", s("/Library/Containers/com.example.app/Data/Library/Caches"),
         0, "Caches", false},
        {"/Library/Group Containers/group.example", s("/Library/Group"), 0, "Other", false},
        // A no-break space is a blank too.
        {"/Users/u/Library/Group\u00a0Containers/group.example", s("/Users/u/Library/Group"), 0, "Other", false},
        {"/usr/local/bin/tool 1KB", s("/usr/local/bin/tool"), 1024, "Other", false},
        {"/opt/vendor/thing", s("/opt/vendor/thing"), 0, "Other", false},
        // The first size anywhere in the line, also inside the path.
        {"5 KB /Library/Caches/v2 10 MB", s("/Library/Caches/v2"), 5 * 1024.0, "Caches", false},
        {"/Library/Caches/build-3MB/x", s("/Library/Caches/build-3MB/x"), 3 * MiB, "Caches", false},
        {"/Library/WebKit/com.x", s("/Library/WebKit/com.x"), 0, "WebKit storage", false},
        {"/Library/Saved Application State/com.x.savedState", s("/Library/Saved"), 0, "Other", false},
        {"/private/var/db/receipts/com.x.bom", s("/private/var/db/receipts/com.x.bom"), 0, "Other", false},
        // Any path that ends ".app" counts as an application.
        {"/Library/Application Support/Helper.app", s("/Library/Application"), 0, "Other", false},
        {"/Users/u/Library/Caches/Helper.app", s("/Users/u/Library/Caches/Helper.app"), 0, "Caches", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QList<Row> parsed = rows(s(c.line));
        if (c.path.isEmpty()) {
            EXPECT_TRUE(parsed.isEmpty());
            continue;
        }
        ASSERT_EQ(parsed.size(), 1);
        EXPECT_EQ(parsed[0].path, c.path);
        EXPECT_DOUBLE_EQ(parsed[0].bytes, c.bytes);
        EXPECT_EQ(parsed[0].category, s(c.category));
        EXPECT_EQ(parsed[0].isApplication, c.isApplication);
    }
}

TEST(UninstallDryRun, PathsAreTakenOnceLargestFirstWhateverTheLineEnds)
{
    // Mixed line ends, a long line, invalid UTF-8 decoded as replacement
    // characters, a line separator.
    const QByteArray bytes = QByteArray("/Library/Caches/a 1 KB\r\n")
                           + "/Library/Caches/b\r"
                           + "/Library/Caches/a 9 GB\n"
                           + "/Library/Logs/\xff\xfe bad 2 MB\n"
                           + QByteArray(100000, 'x') + " /Library/Cookies/c 3 MB\n";
    const QString transcript = QString::fromUtf8(bytes) + QChar(0x2028) + s("/Library/Caches/d 4 MB");
    const QList<Row> parsed = rows(transcript);
    QStringList paths;
    QList<double> sizes;
    for (const Row& row : parsed) {
        paths.append(row.path);
        sizes.append(row.bytes);
    }
    EXPECT_EQ(paths, (QStringList{s("/Library/Caches/d"), s("/Library/Cookies/c"), s("/Library/Logs/\ufffd\ufffd"),
                                  s("/Library/Caches/a"), s("/Library/Caches/b")}));
    // The first line of a path gives its size; a line without one sorts last.
    EXPECT_EQ(sizes, (QList<double>{4 * MiB, 3 * MiB, 2 * MiB, 1024, 0}));
}
