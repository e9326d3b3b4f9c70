/*
 * Checks how the kernel's memory stall text becomes one of three levels, or no value when it
 * cannot be judged, first from literal text and then from files.
 */
#include "platform/MemoryPressure.h"

#include <gtest/gtest.h>

#include <QFile>
#include "support/TestEnvironment.h"

namespace {

TEST(MemoryPressureTest, StallFiguresMapToTheThreeLevels)
{
    // The avg10 figures decide: some at 9.99 is normal even with avg60 at 50.00, and 10.00 is
    // warn. A full figure of 20.00 beside some at 45.10 is critical. The some line is required,
    // with a finite avg10 that is not negative; a missing or unreadable full line is tolerated,
    // and the level then comes from some alone.
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         MemoryPressure::normal},
        {"some avg10=9.99 avg60=50.00 avg300=0.00 total=1\nfull avg10=19.99 avg60=0 avg300=0 total=0\n",
         MemoryPressure::normal},
        {"some avg10=10.00 avg60=0.00 avg300=0.00 total=1\nfull avg10=0.50 avg60=0 avg300=0 total=0\n",
         MemoryPressure::warn},
        {"some avg10=45.10 avg60=0.00 avg300=0.00 total=1\nfull avg10=20.00 avg60=0 avg300=0 total=0\n",
         MemoryPressure::critical},
        {"some avg10=12.00 avg60=0.00 avg300=0.00 total=1\n", MemoryPressure::warn},
        {"some avg10=1.00 avg60=0.00 avg300=0.00 total=1\nfull avg10=bad avg60=0 total=0\n",
         MemoryPressure::normal},
        {"full avg10=90.00 avg60=0.00 avg300=0.00 total=1\n", std::nullopt},
        {"some avg10= avg60=0.00\n", std::nullopt},
        {"some avg10=-1.00 avg60=0.00\n", std::nullopt},
        {"some avg10=nan avg60=0.00\n", std::nullopt},
        {"some avg60=1.00\n", std::nullopt},
        {"", std::nullopt},
        {"\x01\x02garbage", std::nullopt},
    };
    for (const auto& [text, level] : cases)
        EXPECT_EQ(MemoryPressure::levelFromStallInfo(text), level) << text;
}

TEST(MemoryPressureTest, ReadsTheFileAndAnswersNothingWithoutIt)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("memory"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("some avg10=15.00 avg60=0.00 avg300=0.00 total=9\nfull avg10=1.00 avg60=0 avg300=0 total=0\n");
    // Closed first so that the buffered bytes are written out before the path is read through
    // another handle.
    file.close();
    EXPECT_EQ(MemoryPressure::kernelLevelFrom(path), MemoryPressure::warn);
    EXPECT_EQ(MemoryPressure::kernelLevelFrom(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    EXPECT_EQ(MemoryPressure::kernelLevelFrom(dir.path()), std::nullopt) << "a folder reads as nothing";

    // Where the kernel keeps the figures, the real reading gives a level.
    QFile real(QStringLiteral("/proc/pressure/memory"));
    // Opening the file does not prove that it can be read, so a level is demanded only after a
    // first read yields bytes.
    if (real.open(QIODevice::ReadOnly) && !real.read(64).isEmpty()) {
        EXPECT_TRUE(MemoryPressure::kernelLevel().has_value());
    }
}

} // namespace
