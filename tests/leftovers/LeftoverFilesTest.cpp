#include "leftovers/LeftoverFiles.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace {

using TestEnvironment::s;

// A listing names each entry by text that leads back to it: a name that is
// not UTF-8, or that starts with a byte-order mark, would come back as the
// path of another file, which a removal would then move instead.
TEST(LeftoverFiles, AListingLeavesOutNamesItsTextWouldNotReach)
{
    TestEnvironment::ThrowawayFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray root = QFile::encodeName(folder.path()) + '/';
    const QList<QByteArray> made{QByteArray("com.app.plist"), QByteArray("\xEF\xBB\xBF" "com.app.plist"),
                                 QByteArray("caf\xE9.plist"), QByteArray("caf\xC3\xA9.plist")};
    for (const QByteArray& name : made) {
        const QByteArray path = root + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << name.toStdString();
        ::close(fd);
    }
    QStringList names;
    QStringList paths;
    for (const LeftoverFiles::Entry& entry : LeftoverFiles::list(folder.path())) {
        names << entry.name;
        paths << entry.path;
    }
    EXPECT_EQ(names, (QStringList{s("caf\u00E9.plist"), s("com.app.plist")}));
    EXPECT_EQ(paths, (QStringList{folder.filePath(s("caf\u00E9.plist")), folder.filePath(s("com.app.plist"))}));
    // By their bytes: the temporary folder's own clean-up goes by text.
    for (const QByteArray& name : made)
        EXPECT_EQ(::unlink(QByteArray(root + name).constData()), 0) << name.toStdString();
}

} // namespace
