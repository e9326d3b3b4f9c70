/*
 * Feeds JSON text in the form of a simulator runtime list to SimulatorRuntimeList and checks what
 * it offers for deletion. A row must be flagged deletable, be unavailable and have an acceptable
 * identifier; it then becomes an Image, with fallbacks for name, path and size, and from that a
 * SystemJunkCandidate. Deletion arguments come at the end and need an identifier that passes the
 * same check and is in the listed set. The tests work on strings alone and start no tool.
 */
#include "junk/SimulatorRuntimeList.h"

#include "JunkTestSupport.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

using JunkTestSupport::s;

namespace {

// Text that does not parse, or is not an object, gives an empty object, so a typo in a row shows
// up as missing fields and not as an error.
QJsonObject row(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(SimulatorRuntimeListTest, OffersDeletableRuntimesThatAreUnusable)
{
    struct Case {
        const char* row;
        bool offered;
    };
    // The state is compared as a whole word without regard to case, so "UNAVAILABLE" counts and
    // "errors" does not. A substate that is a non-blank string is enough by itself, even with
    // "Ready". For the flag, true and 1 count; 0, "yes" and a missing field do not.
    const Case cases[] = {
        {R"({"deletable": true, "state": "Ready"})", false},
        {R"({"deletable": true, "state": "Unusable"})", true},
        {R"({"deletable": true, "state": "UNAVAILABLE"})", true},
        {R"({"deletable": true, "state": "error"})", true},
        {R"({"deletable": true, "state": "errors"})", false},
        {R"({"deletable": true, "unusableSubstate": "  "})", false},
        {R"({"deletable": true, "unusableSubstate": "missingImage", "state": "Ready"})", true},
        {R"({"deletable": true, "unusableSubstate": 3, "state": "Ready"})", false},
        {R"({"deletable": 1, "state": "unusable"})", true},
        {R"({"deletable": 0, "state": "unusable"})", false},
        {R"({"deletable": "yes", "state": "unusable"})", false},
        {R"({"state": "unusable"})", false},
        {R"({"deletable": false, "state": "unusable"})", false},
    };
    for (const Case& c : cases) {
        const QJsonObject r = row(c.row);
        EXPECT_EQ(SimulatorRuntimeList::isDeletableFlag(r) && SimulatorRuntimeList::isUnavailable(r), c.offered)
            << c.row;
        // The same row inside a list must give the same answer. It has no identifier of its own,
        // so the key "ABC-1" supplies it.
        const QByteArray list = "{\"ABC-1\": " + QByteArray(c.row) + "}";
        EXPECT_EQ(SimulatorRuntimeList::images(list).size(), c.offered ? 1 : 0) << c.row;
    }
}

TEST(SimulatorRuntimeListTest, AcceptsOnlyIdentifiersThatCannotReadAsOptionsOrAll)
{
    using SimulatorRuntimeList::deleteIdentifier;
    EXPECT_EQ(deleteIdentifier(s("  ABC-1 \n")), s("ABC-1"));
    EXPECT_EQ(deleteIdentifier(std::nullopt), std::nullopt);
    // Blanks are trimmed before the checks, so " --all" and " All " are caught too.
    for (const char* refused : {"", "  \t", "-h", " --all", "all", "ALL", " All "})
        EXPECT_EQ(deleteIdentifier(s(refused)), std::nullopt) << refused;
    // A zero character would cut the argument short and name another runtime.
    EXPECT_EQ(deleteIdentifier(QStringLiteral("ABC") + QChar(u'\0') + QStringLiteral("-1")), std::nullopt);

    using SimulatorRuntimeList::imageIdentifier;
    // The key and the row's identifier must agree after trimming; two acceptable but different
    // ones give nothing. If just one is acceptable it is used: key "all" yields "L", while "-x" or
    // the number 5 in the row leaves "K".
    EXPECT_EQ(imageIdentifier(s("K"), row(R"({"identifier": "K"})")), s("K"));
    EXPECT_EQ(imageIdentifier(s("K"), row(R"({"identifier": " K "})")), s("K"));
    EXPECT_EQ(imageIdentifier(s("K"), row(R"({"identifier": "L"})")), std::nullopt);
    EXPECT_EQ(imageIdentifier(s("all"), row(R"({"identifier": "L"})")), s("L"));
    EXPECT_EQ(imageIdentifier(s("K"), row(R"({"identifier": "-x"})")), s("K"));
    EXPECT_EQ(imageIdentifier(s("K"), row(R"({"identifier": 5})")), s("K"));
    EXPECT_EQ(imageIdentifier(s("-K"), row(R"({})")), std::nullopt);
}

TEST(SimulatorRuntimeListTest, BuildsCandidatesWithNamePathAndSizeFallbacks)
{
    // A-full carries rival fields to show that runtimeBundlePath wins over path and sizeBytes over
    // size. B-fallback has a blank name and takes the trimmed runtimeIdentifier. C-bare has
    // neither name nor path, so its key serves for both, with "runtime:" in front for the path.
    const QByteArray list = R"({
        "A-full": {"deletable": true, "state": "Unusable", "identifier": "A-full", "name": "  iOS 17.0 ",
                   "runtimeIdentifier": "com.x.iOS-17-0", "runtimeBundlePath": "/Library/Runtimes/iOS 17.0.simruntime",
                   "path": "/elsewhere", "sizeBytes": 7340032000, "size": 1},
        "B-fallback": {"deletable": true, "state": "Unusable", "name": " ", "runtimeIdentifier": " com.x.watchOS-9 ",
                       "path": "/Volumes/watchOS", "size": 2048},
        "C-bare": {"deletable": true, "unusableSubstate": "corrupt"},
        "D-mismatch": {"deletable": true, "state": "Unusable", "identifier": "other"},
        "E-not-a-row": [1, 2],
        "F-usable": {"deletable": true, "state": "Ready", "sizeBytes": 5}
    })";
    const QList<SimulatorRuntimeList::Image> images = SimulatorRuntimeList::images(list);
    // 7340032000 does not fit in 32 bits, so this row also catches a size narrowed on the way.
    const QList<SimulatorRuntimeList::Image> expected{
        {s("A-full"), s("iOS 17.0"), s("/Library/Runtimes/iOS 17.0.simruntime"), 7340032000.0, true},
        {s("B-fallback"), s("com.x.watchOS-9"), s("/Volumes/watchOS"), 2048, true},
        {s("C-bare"), s("C-bare"), s("runtime:C-bare"), 0, true},
    };
    EXPECT_EQ(images, expected);

    const QList<SystemJunkCandidate> candidates = SimulatorRuntimeList::unavailableCandidates(list);
    ASSERT_EQ(candidates.size(), 3);
    SystemJunkCandidate first;
    first.path = s("/Library/Runtimes/iOS 17.0.simruntime");
    first.bytes = 7340032000.0;
    first.sizeKnown = true;
    first.count = 1;
    first.sectionName = s("Unavailable Simulator Runtimes");
    first.source = SystemJunkSource::simulator;
    first.simulatorIdentifier = s("A-full");
    first.name = s("iOS 17.0");
    first.countsInTotal = true;
    EXPECT_EQ(candidates.at(0), first);
    EXPECT_FALSE(candidates.at(2).sizeKnown); // no size given: 0 bytes, unknown
    EXPECT_EQ(candidates.at(2).bytes, 0);

    EXPECT_EQ(SimulatorRuntimeList::deletableIdentifiers(list),
              (QSet<QString>{s("A-full"), s("B-fallback"), s("C-bare")}));
}

TEST(SimulatorRuntimeListTest, OutputThatIsNotAnObjectOfRowsGivesNothing)
{
    // The last text is a good row whose outer brace is never closed: the parse fails as a whole,
    // and no partial result is used.
    for (const char* output : {"", "not json", "[{\"deletable\": true, \"state\": \"unusable\"}]", "\"text\"",
                               "{\"A\": 1}", "{\"A\": {\"deletable\": true, \"state\": \"unusable\"}"})
        EXPECT_TRUE(SimulatorRuntimeList::images(QByteArray(output)).isEmpty()) << output;
}

TEST(SimulatorRuntimeListTest, DeletionArgumentsOnlyForListedAcceptedIdentifiers)
{
    // "all" and "-h" are in the set to show that being listed does not lift their refusal. "XYZ-2"
    // is the opposite case, well formed but not listed.
    const QSet<QString> listed{s("ABC-1"), s("all"), s("-h")};
    EXPECT_EQ(SimulatorRuntimeList::deletionArguments(s("  ABC-1 "), listed),
              (QStringList{s("simctl"), s("runtime"), s("delete"), s("ABC-1")}));
    for (const char* refused : {"", " ", "all", "All", "-h", "XYZ-2"})
        EXPECT_EQ(SimulatorRuntimeList::deletionArguments(s(refused), listed), std::nullopt) << refused;
}

} // namespace
