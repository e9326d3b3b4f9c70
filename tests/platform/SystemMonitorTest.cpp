/*
 * Checks the search for a system monitor program, with a made-up test for which files exist, and a
 * launch that is only counted.
 */
#include "platform/SystemMonitor.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemMonitor, FirstMonitorInTheSystemFoldersAndRecordedUnderTests)
{
    EXPECT_EQ(SystemMonitor::locate([](const QString&) { return false; }), std::nullopt);
    // The list's order wins over the folders' order; every answer is absolute.
    const QStringList installed{QStringLiteral("/usr/local/bin/plasma-systemmonitor"),
                                QStringLiteral("/usr/bin/lxtask"),
                                QStringLiteral("/home/ann/bin/gnome-system-monitor")};
    EXPECT_EQ(SystemMonitor::locate([&](const QString& path) { return installed.contains(path); }),
              QStringLiteral("/usr/local/bin/plasma-systemmonitor"));
    for (const QString& folder : SystemMonitor::folders())
        EXPECT_TRUE(folder.startsWith(QLatin1Char('/')));

    // The count is shared beyond this test, so it is cleared first to make the 1 below exact, and
    // again afterwards to leave nothing for other tests.
    SystemMonitor::resetRecordedRequests();
    EXPECT_TRUE(SystemMonitor::open(SystemMonitor::Launch::recordOnly));
    EXPECT_EQ(SystemMonitor::recordedRequests(), 1);
    SystemMonitor::resetRecordedRequests();
}

} // namespace
