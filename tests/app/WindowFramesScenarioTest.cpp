// A run on a fixture home is a verification run: every window it puts on
// screen leaves its frame in the fixture's preferences file.
#include "support/AppScenario.h"

#include "app/VerifyFrameWriter.h"
#include "system/runtime/VerifyWindowPreferences.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

TEST(WindowFramesScenario, EachShownWindowLeavesItsFrameInTheFixture)
{
    EXPECT_EQ(VerifyFrameWriter::frameText(QRect(10, -20, 1320, 872)), QStringLiteral("{{10, -20}, {1320, 872}}"));

    AppScenario scenario;
    ASSERT_TRUE(scenario.start()) << scenario.report();
    auto frame = [&](const char* identifier) {
        return VerifyWindowPreferences::value(scenario.home(), QStringLiteral("NSWindow Frame ") + QLatin1String(identifier))
            .toString();
    };
    EXPECT_EQ(frame("main"), VerifyFrameWriter::frameText(scenario.window()->frameGeometry()));
    EXPECT_TRUE(frame("help").isEmpty());

    scenario.press(Qt::Key_F1);
    QQuickWindow* help = scenario.window(QStringLiteral("help"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(frame("help"), VerifyFrameWriter::frameText(help->frameGeometry()));
    EXPECT_EQ(frame("main"), VerifyFrameWriter::frameText(scenario.window()->frameGeometry()));
    EXPECT_TRUE(scenario.warnings().isEmpty()) << scenario.report();
}

} // namespace
