/*
 * Checks what result a code signature is read as and how the signer line is worded. Most tests run
 * a SecurityCodeSignatureReader over a FakeFacility, whose fields give the answers and whose call
 * log shows how far a read got. A read goes from existence and readability through opening,
 * validity and signing information to the two anchors, and a failure before the anchors ends it as
 * Unreadable, Unsigned or Invalid. One test reads real files with the default reader, and the last
 * one is plain text work without a reader.
 */
#include "system/probes/CodeSignature.h"
#include "system/probes/StartupSigner.h"

#include "ProbeFiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>
#include "support/TestEnvironment.h"

namespace {

using Information = CodeSigning::SigningInformation;

// A facility that answers as configured and records what it was asked.
struct FakeFacility {
    bool exists = true;
    bool readable = true;
    bool opens = true;
    int validity = CodeSigning::statusValid;
    // The default is a record without team, signer name or ad hoc mark. nullopt stands for a
    // facility that has no record to give.
    std::optional<Information> information = Information{};
    // 0 stands for a satisfied requirement, -1 for an unsatisfied one and nullopt for one without
    // a result. With the defaults the code comes from neither anchor.
    std::optional<int> apple = -1;       // status of the system maker's anchor
    std::optional<int> macAppStore = -1; // status of the store anchor
    // Existence and readability checks are not logged, so an empty list means that the read ended
    // at one of those two.
    QStringList calls;

    // The callbacks hold a pointer to this fake and look at its fields when they are called. The
    // fake must therefore outlive the reader.
    SecurityCodeSignatureReader reader()
    {
        SecurityCodeSignatureReader::Facility facility;
        facility.fileExists = [this](const QString&) { return exists; };
        facility.isReadable = [this](const QString&) { return readable; };
        facility.canOpen = [this](const QString&) {
            calls.append(QStringLiteral("open"));
            return opens;
        };
        facility.checkValidity = [this](const QString&) {
            calls.append(QStringLiteral("validity"));
            return validity;
        };
        // One callback answers for both anchors. A requirement other than the system maker's is
        // logged as "store" and gets the store status, so its text is not checked here.
        facility.checkRequirement = [this](const QString&, const QString& requirement) {
            const bool isApple = requirement == SecurityCodeSignatureReader::appleRequirement();
            calls.append(isApple ? QStringLiteral("apple") : QStringLiteral("store"));
            return isApple ? apple : macAppStore;
        };
        facility.signingInformation = [this](const QString&) {
            calls.append(QStringLiteral("information"));
            return information;
        };
        return SecurityCodeSignatureReader(facility);
    }
};

// The fields in order are team, signer name, ad hoc, system maker's anchor and store anchor.
// Fields left out of the braces keep their empty defaults.
CodeSignature signedAs(CodeSignature::Signed record) { return {record}; }

TEST(CodeSignatureTest, MissingOrUnreadableItemsNeverReachTheFacility)
{
    FakeFacility missing;
    missing.exists = false;
    EXPECT_EQ(missing.reader().read(QStringLiteral("/nowhere")), CodeSignature{CodeSignature::Unreadable{}});
    EXPECT_TRUE(missing.calls.isEmpty());

    FakeFacility locked;
    locked.readable = false;
    EXPECT_EQ(locked.reader().read(QStringLiteral("/locked")), CodeSignature{CodeSignature::Unreadable{}});
    EXPECT_TRUE(locked.calls.isEmpty());

    // This item passes the first two checks and fails to open. The log must end there: validity is
    // not asked of something that could not be opened as code.
    FakeFacility notCode;
    notCode.opens = false;
    EXPECT_EQ(notCode.reader().read(QStringLiteral("/data")), CodeSignature{CodeSignature::Unreadable{}});
    EXPECT_EQ(notCode.calls, QStringList{QStringLiteral("open")});
}

TEST(CodeSignatureTest, ValidityStatusSeparatesUnsignedFromInvalid)
{
    FakeFacility unsignedCode;
    unsignedCode.validity = CodeSigning::statusUnsigned;
    EXPECT_EQ(unsignedCode.reader().read(QStringLiteral("/a")), CodeSignature{CodeSignature::Unsigned{}});

    // A sealed resource changed after signing, for example.
    FakeFacility tampered;
    // This status is neither statusValid nor statusUnsigned. The read ends as Invalid, and the
    // signer's details are not even asked for.
    tampered.validity = -67054;
    EXPECT_EQ(tampered.reader().read(QStringLiteral("/a")), CodeSignature{CodeSignature::Invalid{}});
    EXPECT_FALSE(tampered.calls.contains(QStringLiteral("information")));

    // Validity passes, but there is no record to go with it. That counts as Invalid and not as
    // signed with empty fields.
    FakeFacility noDetails;
    noDetails.information = std::nullopt;
    EXPECT_EQ(noDetails.reader().read(QStringLiteral("/a")), CodeSignature{CodeSignature::Invalid{}});
}

TEST(CodeSignatureTest, SignerFieldsAreTrimmedAndAnchorsCheckedInOrder)
{
    // Both anchors keep their -1, so the read goes through every logged step. White space is cut
    // at the ends only: the spaces inside the signer name stay.
    FakeFacility developer;
    developer.information = Information{QStringLiteral("  ABCDE12345\n"), 0x10000u,
                                        QStringLiteral("\tDeveloper ID Application: Jo Doe \n")};
    EXPECT_EQ(developer.reader().read(QStringLiteral("/a")),
              signedAs({QStringLiteral("ABCDE12345"),
                        QStringLiteral("Developer ID Application: Jo Doe"), false, false, false}));
    // The lists are compared by order too: the store anchor comes after the system maker's has
    // failed.
    EXPECT_EQ(developer.calls, (QStringList{"open", "validity", "information", "apple", "store"}));

    // The system maker's own code: the store requirement is never evaluated.
    FakeFacility system;
    // Both anchors would succeed, so the false store field in the result can only come from
    // leaving the second check out.
    system.apple = 0;
    system.macAppStore = 0;
    EXPECT_EQ(system.reader().read(QStringLiteral("/a")), signedAs({{}, {}, false, true, false}));
    EXPECT_FALSE(system.calls.contains(QStringLiteral("store")));

    FakeFacility store;
    store.macAppStore = 0;
    EXPECT_EQ(store.reader().read(QStringLiteral("/a")), signedAs({{}, {}, false, false, true}));

    // Requirements that cannot be compiled count as not satisfied.
    FakeFacility uncompiled;
    uncompiled.apple = std::nullopt;
    uncompiled.macAppStore = std::nullopt;
    EXPECT_EQ(uncompiled.reader().read(QStringLiteral("/a")), signedAs({}));
}

TEST(CodeSignatureTest, AdHocFlagAndMissingFields)
{
    FakeFacility adHoc;
    // The flags together are 0x20002. The reader must find the ad hoc mark among other bits, not
    // compare the whole value.
    adHoc.information = Information{std::nullopt, 0x2u | 0x20000u, std::nullopt};
    EXPECT_EQ(adHoc.reader().read(QStringLiteral("/a")), signedAs({{}, {}, true, false, false}));

    // 0x1 | 0x4 is 0x5, which shares no bit with the value above. Flags that are merely not zero
    // do not make a signature ad hoc.
    FakeFacility otherFlags;
    otherFlags.information = Information{QStringLiteral("TEAM"), 0x1u | 0x4u, std::nullopt};
    EXPECT_EQ(otherFlags.reader().read(QStringLiteral("/a")),
              signedAs({QStringLiteral("TEAM"), {}, false, false, false}));
}

TEST(CodeSignatureTest, SystemReaderOnThisMachine)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = makeProbeFile(dir, QStringLiteral("tool"), "#!/bin/sh\n");
    // An empty Contents folder is enough for the bundle to be read as Unsigned instead of
    // Unreadable.
    const QString bundle = dir.filePath(QStringLiteral("Some.app"));
    ASSERT_TRUE(QDir().mkpath(bundle + QStringLiteral("/Contents")));
    // The target is never created. The link itself exists, yet the read must give the same result
    // as for a missing path.
    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone")), dangling));

    const SecurityCodeSignatureReader reader;
    const CodeSignatureReading& reading = reader;
    EXPECT_EQ(reading.read(tool), CodeSignature{CodeSignature::Unsigned{}});
    EXPECT_EQ(reading.read(bundle), CodeSignature{CodeSignature::Unsigned{}});
    EXPECT_EQ(reading.read(dir.filePath(QStringLiteral("missing"))), CodeSignature{CodeSignature::Unreadable{}});
    EXPECT_EQ(reading.read(dangling), CodeSignature{CodeSignature::Unreadable{}});
}

// Both parts are trimmed, then the team follows the name in parentheses unless the name already
// carries it in that form. An empty part drops out together with its parentheses, and with both
// empty the line is "Signed".
TEST(StartupSignerTest, DeveloperLine)
{
    struct Case {
        const char* name;
        const char* team;
        const char* line;
    };
    const Case cases[] = {
        {"Jo Doe", "ABCDE12345", "Jo Doe (ABCDE12345)"},
        {"  Jo Doe \n", "\tABCDE12345 ", "Jo Doe (ABCDE12345)"},
        {" Jo Doe (ABCDE12345) ", "ABCDE12345", "Jo Doe (ABCDE12345)"},
        {"Jo Doe (abcde12345)", "ABCDE12345", "Jo Doe (abcde12345) (ABCDE12345)"}, // case-sensitive
        {"Jo Doe ABCDE12345", "ABCDE12345", "Jo Doe ABCDE12345 (ABCDE12345)"},     // needs parentheses
        {"Jo Doe", "  ", "Jo Doe"},
        {" ", "ABCDE12345", "ABCDE12345"},
        {"", "\n", "Signed"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartupSigner::developerLine(QString::fromUtf8(c.name), QString::fromUtf8(c.team)),
                  QString::fromUtf8(c.line))
            << c.name << " / " << c.team;
    }
}

} // namespace
