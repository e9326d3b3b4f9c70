/*
 * Checks how mounted backup folders are found in the text printed by tmutil. readDestinationInfo
 * runs the tool under a time limit and returns its text, or nullopt if that text cannot be used,
 * and parse picks the mount points out of it. Scripts written by the tests take the tool's place.
 */
#include "system/runtime/TimeMachineDestinations.h"
#include "support/TestEnvironment.h"

#include "system/ToolScripts.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using TimeMachineDestinations::Place;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

QList<Place> places(const QStringList& mountPoints)
{
    QList<Place> result;
    for (const QString& mountPoint : mountPoints)
        result.append(Place{mountPoint});
    return result;
}

TEST(TimeMachineDestinationsTest, ReadsTheMountedDestinations)
{
    // Two destinations but one expected place: the network one has no Mount Point line, so it
    // contributes nothing.
    const QString twoDestinations = QStringLiteral(
        "====================================================\n"
        "Name          : Backup Drive\n"
        "Kind          : Local\n"
        "Mount Point   : /Volumes/Backup Drive\n"
        "ID            : 1A2B\n"
        "----------------------------------------------------\n"
        "Name          : Office NAS\n"
        "Kind          : Network\n"
        "URL           : smb://nas/backups\n"
        "ID            : 3C4D\n");
    EXPECT_EQ(TimeMachineDestinations::parse(twoDestinations), places({QStringLiteral("/Volumes/Backup Drive")}));

    struct Case {
        const char* name;
        QString output;
        QStringList expected;
    };
    // The label matches in any case and with blanks around it, and blanks and carriage returns are
    // trimmed from the path. A path met twice is listed once. A path with a colon drops the whole
    // line instead of being cut to "/Volumes/Back", and U+2028 separates lines just as a line feed
    // does.
    const QList<Case> cases{
        {"any case and spacing", QStringLiteral("\t MOUNT point:/Volumes/A \t\r\nmount Point\t\t :  /Volumes/B\n"),
         {QStringLiteral("/Volumes/A"), QStringLiteral("/Volumes/B")}},
        {"repeated", QStringLiteral("Mount Point : /Volumes/A\nMount Point : /Volumes/A\n"), {QStringLiteral("/Volumes/A")}},
        {"colon in the path", QStringLiteral("Mount Point : /Volumes/Back:up\n"), {}},
        {"not absolute", QStringLiteral("Mount Point : Volumes/A\n"), {}},
        {"no colon", QStringLiteral("Mount Point /Volumes/A\n"), {}},
        {"label must start the line", QStringLiteral("Old Mount Point : /Volumes/A\n"), {}},
        {"other line breaks", QString(QStringLiteral("Mount Point : /a") + QChar(0x2028) + QStringLiteral("Mount Point : /b")),
         {QStringLiteral("/a"), QStringLiteral("/b")}},
        {"nothing mounted", QStringLiteral("tmutil: No destinations configured.\n"), {}},
        {"empty", QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TimeMachineDestinations::parse(c.output), places(c.expected)) << c.name;
}

TEST(TimeMachineDestinationsTest, RunsTheToolWithBothStreamsTogether)
{
    ToolScripts tools;
    // Without the destinationinfo argument the script prints nothing, so finding the places proves
    // that it was passed. One line goes to each stream, and the exit status 1 must not discard the
    // text.
    const QString tool = tools.write(QStringLiteral("tmutil"),
                                     "[ \"$1\" = destinationinfo ] || exit 9\n"
                                     "echo 'Mount Point : /Volumes/A'; echo 'Mount Point : /Volumes/B' >&2; exit 1");
    const auto output = TimeMachineDestinations::readDestinationInfo(tool);
    ASSERT_TRUE(output);
    EXPECT_EQ(TimeMachineDestinations::parse(*output),
              places({QStringLiteral("/Volumes/A"), QStringLiteral("/Volumes/B")}));

    // The byte FF is not valid UTF-8, so the whole output is refused, although a path could be
    // read before it.
    const QString binary = tools.write(QStringLiteral("binary"), "printf 'Mount Point : /a\\377'");
    EXPECT_EQ(TimeMachineDestinations::readDestinationInfo(binary), std::nullopt);
    EXPECT_EQ(TimeMachineDestinations::readDestinationInfo(tools.path(QStringLiteral("missing"))), std::nullopt);
    // The tool does not exist on this system.
    EXPECT_TRUE(TimeMachineDestinations::destinations().isEmpty());
}

TEST(TimeMachineDestinationsTest, GivesUpOnAToolThatHangs)
{
    ToolScripts tools;
    // A valid line is printed before the hang, so the nullopt below shows that partial output is
    // not used. Because the script ignores TERM, a polite stop request would not end it.
    const QString tool = tools.write(QStringLiteral("hang"),
                                     "echo 'Mount Point : /Volumes/A'; trap '' TERM; while :; do sleep 0.05; done");
    const auto start = Clock::now();
    EXPECT_EQ(TimeMachineDestinations::readDestinationInfo(tool, 300ms), std::nullopt);
    EXPECT_LT(Clock::now() - start, TestEnvironment::patience()); // the tool itself never ends
}

} // namespace
