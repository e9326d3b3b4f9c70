/*
 * Checks how raw failure output becomes the text a customer sees. Lines that mention the engine
 * are dropped and logged to stderr, home folders become "~", and the outer blanks are trimmed; if
 * nothing is left, there are no details at all.
 */
#include "app/phase/FailureDetails.h"
#include "platform/HostLayout.h"

#include <gtest/gtest.h>

#include <QDir>

namespace {

struct Case {
    const char* raw;
    const char* expected; // nullptr: no details
};

TEST(FailureDetailsTest, CustomerDropsEngineLinesShortensHomesAndTrims)
{
    // A home is matched by whole path component: "Shared" is kept, but "Sharedness" is taken for a
    // user's name. A system volume prefix goes along with the home. Trimming touches just the ends
    // of the whole text, so the indent of "  last line" survives.
    const Case cases[] = {
        {"/System/Volumes/Data/Users/anna/Library/Logs/x.log", "~/Library/Logs/x.log"},
        {"/Users/Shared/file", "/Users/Shared/file"},
        {"/Users/Sharedness/file", "~/file"},
        {"/Users/anna", "~"},
        {"open /Users/anna/a and /Users/bob/b failed", "open ~/a and ~/b failed"},
        {"  \n\t\n  ", nullptr},
        {"", nullptr},
        {"mo clean failed\nZive says hi\nkq57 was here", nullptr},
        {"first line\nrun mo clean\n  last line  \n", "first line\n  last line"},
        {"a memo about moments", "a memo about moments"}, // the letters only inside longer words
        {"/home/anna/.config/x: denied", "~/.config/x: denied"},
        {"/home/annabel is not /home/anna", "~ is not ~"},
    };
    // Capturing starts before the loop because the dropped lines are logged while customer() runs.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::optional<FailureDetails> details = FailureDetails::customer(QString::fromUtf8(c.raw));
        if (!c.expected) {
            EXPECT_FALSE(details.has_value()) << qPrintable(details ? details->text : QString());
        } else {
            ASSERT_TRUE(details.has_value());
            EXPECT_EQ(details->text, QString::fromUtf8(c.expected));
        }
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Each entry is matched with its line end, so the dropped line must be logged whole and
    // unaltered.
    EXPECT_NE(log.find("Larkspan hid an engine line: mo clean failed\n"), std::string::npos);
    EXPECT_NE(log.find("Larkspan hid an engine line: kq57 was here\n"), std::string::npos);
    EXPECT_NE(log.find("Larkspan hid an engine line: run mo clean\n"), std::string::npos);
}

TEST(FailureDetailsTest, TheCurrentUsersOwnHomeIsShortenedWhereverItLies)
{
    const QString home = QDir::cleanPath(QDir::homePath());
    // The second line holds a longer name that merely starts like the home. Its result is not
    // pinned down: for a home of /home/me it reads /home/memore/y, which is shortened as another
    // user's home.
    const auto details = FailureDetails::customer(home + QStringLiteral("/Library/x: denied\n") + home +
                                                  QStringLiteral("more/y"));
    ASSERT_TRUE(details.has_value());
    // The home itself, never a longer name that begins like it.
    EXPECT_TRUE(details->text.startsWith(QStringLiteral("~/Library/x: denied\n"))) << qPrintable(details->text);
    EXPECT_FALSE(details->text.contains(home + QStringLiteral("/Library")));
}

} // namespace
