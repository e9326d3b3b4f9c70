/*
 * Checks that an icon lookup gives nullopt for a missing or empty path and a 64 by 64 image for an
 * existing file or folder, using a throwaway folder as the disk.
 */
#include "design/AppIcon.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "support/TestEnvironment.h"

namespace {

TEST(AppIconTest, MissingPathsHaveNoIconAndFilesHaveOneAt64)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(AppIcon::image(dir.filePath(QStringLiteral("Gone.app"))), std::nullopt);
    EXPECT_EQ(AppIcon::image(QString()), std::nullopt);

    QFile note(dir.filePath(QStringLiteral("note.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("hello");
    note.close();
    // An empty folder will do; its name ends like an app bundle but it holds nothing.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Tool.app")));

    for (const QString& name : {QStringLiteral("note.txt"), QStringLiteral("Tool.app")}) {
        const auto image = AppIcon::image(dir.filePath(name));
        ASSERT_TRUE(image) << name.toStdString();
        EXPECT_EQ(image->size(), QSize(64, 64)) << name.toStdString();
    }
}

} // namespace
