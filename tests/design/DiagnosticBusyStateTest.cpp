/*
 * Drives the busy-state object with a hand-moved clock and checks what it publishes after phase
 * changes, ticks and the reduce-motion switch. The fixture's counter is in milliseconds, while the
 * elapsed times come back in seconds. Tests move the counter first and then call tick, so the
 * step, clock text and signals they check belong to the new time.
 */
#include "design/DiagnosticBusyState.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

class DiagnosticBusyStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads the field at each call, so adding to it is enough to move time; no test
        // sleeps.
        state.setClock([this] { return now; });
    }
    qint64 now = 10'000;
    DiagnosticBusyState state;
};

TEST_F(DiagnosticBusyStateTest, ClockRestartsOnANewMessageButNotOnAFraction)
{
    state.setPhase(LoadPhase::working("Scanning system junk…", 0.1));
    now += 4'500;
    state.tick();
    EXPECT_EQ(state.verbLine(), QStringLiteral("SCANNING  \u00B7  0:04"));

    // The fraction alone keeps the start time.
    state.setPhase(LoadPhase::working("Scanning system junk…", 0.6));
    // Still the 4.5 s since the first phase: the message is the same, so only the fraction moved.
    EXPECT_DOUBLE_EQ(state.elapsed(), 4.5);
    // 0.6 of four steps is 2.4, which rounds down to index 2.
    EXPECT_EQ(state.activeIndex(), 2);
    EXPECT_EQ(state.percentText(), "60%");

    // A new message starts it again.
    state.setPhase(LoadPhase::scanning("Measuring the disk…"));
    EXPECT_DOUBLE_EQ(state.elapsed(), 0);
    EXPECT_EQ(state.headline(), "Measuring the disk");
    EXPECT_FALSE(state.showsProgress());
    now += 2'100;
    state.tick();
    EXPECT_EQ(state.activeIndex(), 1);
    const QVariantList steps = state.steps();
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].toMap()["state"], "done");
    EXPECT_EQ(steps[1].toMap()["state"], "active");
    EXPECT_EQ(steps[2].toMap()["state"], "pending");
    EXPECT_EQ(state.activeDetail(), "The heaviest files in this folder");
}

TEST_F(DiagnosticBusyStateTest, FirstPhaseKeepsTheCreationTimeAndAppearingRestarts)
{
    now += 3'000;
    state.setPhase(LoadPhase::scanning("Moving to the Trash…"));
    // Counted from the fixture's 10'000, so the start time must already be on the fake clock
    // before the first phase arrives.
    EXPECT_DOUBLE_EQ(state.elapsed(), 3);
    state.restart();
    EXPECT_DOUBLE_EQ(state.elapsed(), 0);
}

TEST_F(DiagnosticBusyStateTest, TicksEmitFrameChangesOnlyWhenTheFrameDiffers)
{
    state.setPhase(LoadPhase::scanning("Moving to the Trash…"));
    QSignalSpy frames(&state, &DiagnosticBusyState::frameChanged);
    QSignalSpy ticks(&state, &DiagnosticBusyState::elapsedChanged);
    // Two ticks of 50 ms reach 0.1 s: elapsed changes each time, but the clock text stays 0:00 and
    // the step stays the same.
    now += 50;
    state.tick();
    now += 50;
    state.tick();
    EXPECT_EQ(ticks.count(), 2);
    EXPECT_EQ(frames.count(), 0);
    now += 1'000;
    state.tick();
    EXPECT_EQ(frames.count(), 1); // the clock reads 0:01
}

TEST_F(DiagnosticBusyStateTest, ReduceMotionStillsTheProbeAndSlowsTheTicks)
{
    state.setPhase(LoadPhase::scanning("Scanning…"));
    now += 1'300;
    state.tick();
    EXPECT_EQ(state.tickInterval(), 50);
    EXPECT_DOUBLE_EQ(state.probeElapsed(), 1.3);
    state.setReduceMotion(true);
    EXPECT_EQ(state.tickInterval(), 1000);
    // Only the probe is held at zero; the elapsed time keeps its 1.3 s.
    EXPECT_DOUBLE_EQ(state.probeElapsed(), 0);
    EXPECT_DOUBLE_EQ(state.elapsed(), 1.3);
}

} // namespace
