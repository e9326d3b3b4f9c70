/*
 * Checks the path from a status message to what the busy view shows. A message selects a script of
 * verb, headline and steps by its keywords, and a fraction or an elapsed time then selects the
 * active step. The frame tests join the two for a whole load phase and add the clock text,
 * percentage and accessible label. The last test covers the probe's pose, which depends on time
 * alone.
 */
#include "design/DiagnosticBusyFrame.h"
#include "design/DiagnosticScript.h"

#include <gtest/gtest.h>

namespace {

// Reduces a script to its step titles, so that a table row can list them as plain strings and
// compare the whole list, order and length included.
QStringList titles(const DiagnosticScript& script)
{
    QStringList list;
    for (const auto& step : script.steps)
        list.append(step.title);
    return list;
}

// One message and the script it must produce. The message is UTF-8 because of its ellipsis, while
// the verb is plain ASCII, hence the different conversions in the loop.
struct ScriptCase {
    const char* message;
    const char* verb;
    QString headline;
    QStringList steps;
};

TEST(DiagnosticScriptTest, KeywordsPickTheScriptInRuleOrder)
{
    // Some rows expect a fixed headline, as "Reading /Applications…" giving "Installed
    // applications"; others keep the message without its ellipsis, as "Removing Safari". Several
    // messages contain the keywords of more than one rule, so reordering the rules changes which
    // script they get: "Moving installers to the Trash…" would otherwise read as a plain move to
    // the Trash.
    const QList<ScriptCase> cases = {
        {"Scanning system junk…", "SCANNING", "System junk",
         {"Caches and logs", "Trash and downloads", "Developer leftovers", "Skip list"}},
        {"Cleaning selected caches…", "WORKING", "Cleaning selected caches",
         {"Skip list", "Running apps", "Operations log"}},
        {"Removing simulator runtimes…", "WORKING", "Unavailable simulator runtimes",
         {"Unavailable runtimes", "Permanent"}},
        {"Scanning caches and leftovers…", "SCANNING", "Caches, logs and leftovers",
         {"User caches", "App leftovers", "Logs and reports", "Orphaned data"}},
        {"Reading /Applications…", "SCANNING", "Installed applications",
         {"/Applications", "Homebrew casks", "Last used dates", "Leftover files"}},
        {"Installing the cleanup engine with Homebrew…", "INSTALLING", "Installing the cleanup engine",
         {"Homebrew", "Download", "Link"}},
        {"Installing the cleanup engine…", "INSTALLING", "Installing the cleanup engine",
         {"Installer", "Finish", "Find it"}},
        // Rule 7 comes before rule 15.
        {"Moving installers to the Trash…", "SCANNING", "Installer files", {"Downloads", "Desktop", "Homebrew cache"}},
        {"Moving build output to the Trash…", "SCANNING", "Dev artifacts",
         {"Project roots", "node_modules", "Build products"}},
        {"Checking system maintenance state…", "SCANNING", "System maintenance state",
         {"DNS and Spotlight", "Caches and databases", "Privileged tasks"}},
        {"Running maintenance tasks…", "WORKING", "Applying maintenance tasks",
         {"DNS and Spotlight", "Caches and databases", "Privileged tasks"}},
        {"Loading history…", "SCANNING", "Operations log", {"Session history", "Deletions"}},
        {"Measuring the disk…", "SCANNING", "Measuring the disk", {"Walk the tree", "Large files", "Build the map"}},
        {"Waiting for admin access…", "WORKING", "Admin access", {"Password prompt"}},
        {"Handing off to the cleanup engine…", "WORKING", "Handing off to the cleanup engine",
         {"Whitelist", "Running apps", "Moving to Trash"}},
        {"Removing Safari…", "WORKING", "Removing Safari", {"App bundle", "Leftovers"}},
        {"Moving to the Trash…", "WORKING", "Moving to the Trash", {"Finder Trash"}},
        // "leftover" without "cache" matches nothing.
        {"Looking for leftover files…", "WORKING", "Looking for leftover files", {"In progress"}},
    };
    for (const ScriptCase& c : cases) {
        const DiagnosticScript script = DiagnosticScript::script(QString::fromUtf8(c.message));
        // The checks do not stop the test, so one run reports every row that fails, each named by
        // its message.
        EXPECT_EQ(script.verb, QString::fromLatin1(c.verb)) << c.message;
        EXPECT_EQ(script.headline, c.headline) << c.message;
        EXPECT_EQ(titles(script), c.steps) << c.message;
    }
}

TEST(DiagnosticScriptTest, FixedTextsKeepTheirTypography)
{
    // The escapes spell out the curly apostrophe and the em dash, so a plain ' or - in the script
    // text fails here.
    EXPECT_EQ(DiagnosticScript::script("History…").steps[0].detail, QStringLiteral("The cleanup engine\u2019s operations log"));
    EXPECT_EQ(DiagnosticScript::script("Moving…").steps[0].detail, QStringLiteral("Reversible \u2014 you can put items back"));
    const QString message = QStringLiteral("Looking for leftover files…");
    // The fallback step shows the message itself as its detail and, unlike the headline, keeps the
    // ellipsis.
    EXPECT_EQ(DiagnosticScript::script(message).steps[0].detail, message);
}

TEST(DiagnosticScriptTest, HeadlinesDropTheEllipsisAndFallBackOnlyWhenEmpty)
{
    // Three dots count as an ellipsis too, and the spaces around the message go with them.
    EXPECT_EQ(DiagnosticScript::script("  Measuring the disk...  ").headline, "Measuring the disk");
    // The blank and the tab before the ellipsis are trimmed as well, so trimming has to happen
    // after the ellipsis is removed.
    EXPECT_EQ(DiagnosticScript::script("Measuring \t…").headline, "Measuring");
    // An ellipsis alone leaves an empty headline, not the fallback.
    EXPECT_EQ(DiagnosticScript::script("measuring…").headline, "measuring");
    EXPECT_EQ(DiagnosticScript::script("…").headline, "");
    EXPECT_EQ(DiagnosticScript::script("Moving").headline, "Moving");
    // The empty message: WORKING, empty headline, one step with an empty detail.
    const DiagnosticScript empty = DiagnosticScript::script(QString());
    EXPECT_EQ(empty.verb, "WORKING");
    EXPECT_EQ(empty.headline, "");
    // Stops the test here if the list has another size, since the next line indexes into it.
    ASSERT_EQ(empty.steps.size(), 1);
    EXPECT_EQ(empty.steps[0], (DiagnosticScript::Step{"In progress", ""}));
}

TEST(DiagnosticScriptTest, ActiveStepFromFractionOrTime)
{
    // With no steps the result is 0, which is not a valid index into an empty list; a caller must
    // check the count before using it.
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(0.5, 0), 0);
    // The fraction times the count, rounded down: 0.5 * 4 = 2, 0.999 * 4 = 3.996 gives 3, and 0.24
    // * 4 = 0.96 gives 0. Values outside 0 to 1 are held to the first or last step, and 1.0 itself
    // needs that too, since 1.0 * 4 = 4 is one past the end.
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(0.5, 4), 2);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(0.999, 4), 3);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(1.0, 4), 3);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(7, 4), 3);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(-0.4, 4), 0);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForFraction(0.24, 4), 0);

    EXPECT_EQ(DiagnosticScript::activeStepIndexForElapsed(4.5, 0, 2), 0);
    // The arguments are seconds, step count and seconds per step: 4.5 / 2 = 2.25 gives step 2. At
    // 60 s the quotient is 30, so the index stays on the last step, 3, and does not wrap round to
    // the first.
    EXPECT_EQ(DiagnosticScript::activeStepIndexForElapsed(4.5, 4, 2), 2);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForElapsed(60, 4, 2), 3);
    EXPECT_EQ(DiagnosticScript::activeStepIndexForElapsed(-5, 4, 2), 0);
    // A tiny interval is raised to a tenth of a second.
    EXPECT_EQ(DiagnosticScript::activeStepIndexForElapsed(0.25, 4, 0), 2);
}

TEST(DiagnosticScriptTest, ElapsedTimeInMinutesAndSeconds)
{
    EXPECT_EQ(DiagnosticScript::formatElapsed(-3), "0:00");
    EXPECT_EQ(DiagnosticScript::formatElapsed(0), "0:00");
    // Seconds are cut off, not rounded: 0.99 still reads 0:00 and 59.99 reads 0:59, so the clock
    // never runs ahead of the time.
    EXPECT_EQ(DiagnosticScript::formatElapsed(0.99), "0:00");
    EXPECT_EQ(DiagnosticScript::formatElapsed(59.99), "0:59");
    EXPECT_EQ(DiagnosticScript::formatElapsed(65.9), "1:05");
    // There is no hours field; the minutes simply grow past 59.
    EXPECT_EQ(DiagnosticScript::formatElapsed(3600), "60:00");
}

TEST(DiagnosticBusyFrameTest, TimeWalksTheStepsOfAScan)
{
    // A scan has no fraction, so time alone selects the step: 4.5 s lands on the third of four.
    const auto frame = DiagnosticBusyFrame::at(LoadPhase::scanning("Scanning system junk…"), 4.5);
    EXPECT_EQ(frame.activeIndex, 2);
    EXPECT_EQ(frame.script.steps[2].title, "Developer leftovers");
    // Step states follow from the position relative to the active index: done before it, active at
    // it, pending after it.
    EXPECT_EQ(frame.stateOf(0), DiagnosticBusyFrame::StepState::done);
    EXPECT_EQ(frame.stateOf(1), DiagnosticBusyFrame::StepState::done);
    EXPECT_EQ(frame.stateOf(2), DiagnosticBusyFrame::StepState::active);
    EXPECT_EQ(frame.stateOf(3), DiagnosticBusyFrame::StepState::pending);
    EXPECT_EQ(frame.activeDetail(), "DerivedData, archives, and build output");
    EXPECT_FALSE(frame.showsProgress);
    EXPECT_EQ(frame.verbLine, QStringLiteral("SCANNING  \u00B7  0:04"));
    // The label is built for speech: the verb in lower case, the headline, and the time followed
    // by a word instead of the middle dot.
    EXPECT_EQ(frame.accessibleLabel, "scanning System junk, 0:04 elapsed");
    // After a minute the last step stays active; a long scan never shows all its steps as done.
    EXPECT_EQ(DiagnosticBusyFrame::at(LoadPhase::scanning("Scanning system junk…"), 60).activeIndex, 3);
}

TEST(DiagnosticBusyFrameTest, FractionWalksTheStepsOfWork)
{
    const QString message = QStringLiteral("Scanning system junk…");
    // The elapsed time is 0 here, so index 2 can only come from the fraction: 0.5 * 4 = 2.
    auto half = DiagnosticBusyFrame::at(LoadPhase::working(message, 0.5), 0);
    EXPECT_TRUE(half.showsProgress);
    EXPECT_EQ(half.activeIndex, 2);
    EXPECT_EQ(half.percentText, "50%");
    EXPECT_EQ(DiagnosticBusyFrame::at(LoadPhase::working(message, 1.0), 0).percentText, "100%");
    EXPECT_EQ(DiagnosticBusyFrame::at(LoadPhase::working(message, 1.0), 0).activeIndex, 3);
    // Cut off, not rounded, so 100% appears only when the work has really finished.
    EXPECT_EQ(DiagnosticBusyFrame::at(LoadPhase::working(message, 0.999), 0).percentText, "99%");
    // At 0 the work reads like a scan: steps by time, no bar.
    const auto zero = DiagnosticBusyFrame::at(LoadPhase::working(message, 0), 2.5);
    EXPECT_FALSE(zero.showsProgress);
    EXPECT_EQ(zero.activeIndex, 1);
    EXPECT_TRUE(zero.percentText.isEmpty());
}

TEST(DiagnosticBusyFrameTest, OtherPhasesReadAsTheEmptyMessage)
{
    // The failed phase carries a message that would select a four-step script in a scan, so the
    // single step found below shows that its text is not used.
    for (const LoadPhase& phase : {LoadPhase::ready(), LoadPhase::failed("Scanning system junk…")}) {
        const auto frame = DiagnosticBusyFrame::at(phase, 1);
        EXPECT_EQ(frame.script.verb, "WORKING");
        EXPECT_EQ(frame.script.headline, "");
        EXPECT_EQ(frame.script.steps.size(), 1);
    }
}

TEST(DiagnosticBusyFrameTest, ProbePulsesAndTurnsButIsStillAtZero)
{
    // At time zero the pose equals a default-constructed one, which is what a stilled probe shows.
    EXPECT_EQ(ProbePose::at(0), ProbePose{});
    EXPECT_DOUBLE_EQ(ProbePose::at(0).ringScale, 0.88);
    EXPECT_DOUBLE_EQ(ProbePose::at(0).ringOpacity, 0.35);
    // 0.9 s is half of a 1.8 s pulse, so the pulse is 0.5; at 1.8 s it is back at 0.
    const ProbePose half = ProbePose::at(0.9);
    EXPECT_NEAR(half.pulse, 0.5, 1e-9);
    EXPECT_NEAR(half.ringScale, 0.88 + 0.21, 1e-9);
    EXPECT_NEAR(half.ringOpacity, 0.325, 1e-9);
    // The turn has its own period: 135 degrees in 0.9 s is 150 a second, and 3.6 s gives 540,
    // which is 180 after one full turn.
    EXPECT_NEAR(half.angle, 135, 1e-9);
    EXPECT_NEAR(ProbePose::at(3.6).angle, 180, 1e-9);
    EXPECT_NEAR(ProbePose::at(1.8).pulse, 0, 1e-9);
}

} // namespace
