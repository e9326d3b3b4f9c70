/*
 * Pins the vocabulary by which Library entries are recognised: name suffixes, host tokens, the
 * table of folders and the Library roots, together with the text comparisons below them. Most
 * checks are tables of plain strings that need no disk. Only the roots test uses the fixture base,
 * because its answer depends on whether fixture mode is on.
 */
#include "LeftoverTestSupport.h"

#include "leftovers/LeftoverText.h"
#include "leftovers/LibraryVocabulary.h"

using namespace LeftoverTestSupport;
namespace AL = AppLeftovers;

TEST(LibraryVocabulary, StemRemovesOneKnownSuffixKeepingCase)
{
    // One suffix goes and no more: "com.vendor.app.app.plist" loses ".plist" and keeps both
    // ".app". An identifier that itself ends in ".app" is shortened as well, so callers cannot
    // treat the stem as the full identifier.
    const struct { const char* name; const char* stem; } cases[] = {
        {"com.vendor.app.plist", "com.vendor.app"},
        {"Foo.APP", "Foo"},
        {"com.vendor.app.app.plist", "com.vendor.app.app"},
        {"com.vendor.app.binarycookies", "com.vendor.app"},
        {"com.vendor.app", "com.vendor"},
        {"com.vendor.tool", "com.vendor.tool"},
        {"Window.SAVEDSTATE", "Window"},
        {"Report.ips", "Report"},
        {".plist", ""},
        {"...plist", ".."},
        {"com.x.pliſt", "com.x.pliſt"},      // long s folds to s, but is not the ASCII suffix
        {"Foo.app\u0301", "Foo.app\u0301"},  // a mark joins the last letter: no suffix ends the name
    };
    for (const auto& c : cases)
        EXPECT_EQ(AL::stem(s(c.name)), s(c.stem)) << c.name;
}

TEST(LibraryVocabulary, HostTokens)
{
    // The two answers are nested: a UUID is also a host token, while a bare run of twelve
    // hexadecimal digits is a host token but no UUID. Thirteen digits, or a missing group between
    // the hyphens, fail both.
    const struct { const char* text; bool uuid; bool host; } cases[] = {
        {"0123456789AB", false, true},
        {"01234567-89AB-CDEF-0123-456789ABCDEF", true, true},
        {"01234567-89ab-cdef-0123-456789abcdef", true, true},
        {"0123456789ABC", false, false},
        {"0123456789AG", false, false},
        {"01234567-89AB-CDEF-0123-456789ABCDE", false, false},
        {"01234567-89AB-CDEF-0123-456789ABCDEF-", false, false},
        {"01234567--CDEF-0123-456789ABCDEF", false, false},
        {"", false, false},
        {"０１２３４５６７８９ＡＢ", false, false}, // full-width digits are not hexadecimal
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AL::isUUID(s(c.text)), c.uuid) << c.text;
        EXPECT_EQ(AL::isHostToken(s(c.text)), c.host) << c.text;
    }
}

TEST(LibraryVocabulary, FolderTableOrderAndFlags)
{
    const auto& folders = AL::libraryFolders();
    // The size check is fatal because the positions read below, up to 13, would be out of range in
    // a shorter table.
    ASSERT_EQ(folders.size(), 15);
    EXPECT_EQ(folders.first().directory, s("Application Support"));
    EXPECT_EQ(folders.at(4).category, s("Saved State"));
    EXPECT_TRUE(folders.at(5).needsFullDiskAccess);
    EXPECT_TRUE(folders.at(6).needsFullDiskAccess);
    EXPECT_EQ(folders.at(13).directory, s("Logs/DiagnosticReports"));
    EXPECT_EQ(folders.at(13).category, s("Diagnostics"));
    EXPECT_EQ(folders.last().directory, s("Internet Plug-Ins"));
    EXPECT_EQ(AL::nameSuffixes().size(), 11);
}

class LibraryRootsTest : public LeftoverTest {};

TEST_F(LibraryRootsTest, SystemLibraryOnlyOutsideFixtureMode)
{
    TempHome home;
    // The appended "/./" must vanish from the result, and the home Library comes before the system
    // one.
    EXPECT_EQ(AL::libraryRootPaths(home.path() + s("/./")),
              (QStringList{home("Library"), s("/Library")}));
    enterFixture(home.path());
    EXPECT_EQ(AL::libraryRootPaths(home.path()), QStringList{home("Library")});
}

TEST(LeftoverText, CanonicalFormsLengthsAndScalarOrder)
{
    const QString composed = s("Caf\u00e9");
    const QString decomposed = s("Cafe\u0301");
    EXPECT_TRUE(LeftoverText::equivalent(composed, decomposed));
    EXPECT_EQ(LeftoverText::folded(decomposed), s("caf\u00e9"));
    // The decomposed word has five code units but four characters, since the accent joins the "e".
    // In the same way the joined emoji below counts as one, and "abc" brings it to four.
    EXPECT_EQ(LeftoverText::characterCount(decomposed), 4);
    EXPECT_EQ(LeftoverText::characterCount(s("👩‍💻abc")), 4);
    // U+FF5E (BMP) sorts before U+1F600 by scalar value, although its UTF-16
    // code unit is larger than the surrogate's.
    EXPECT_TRUE(LeftoverText::scalarLess(s("\uFF5E"), s("😀")));
    // This is the contrast: plain QString comparison goes by code units, where the emoji's first
    // surrogate, 0xD83D, is below 0xFF5E.
    EXPECT_FALSE(QString(s("\uFF5E")) < s("😀"));
    // Lower-casing does not depend on the locale (no Turkish dotless i).
    EXPECT_EQ(LeftoverText::folded(s("INFO")), s("info"));
    EXPECT_TRUE(LeftoverText::hasPrefix(s("com.foo.x"), s("com.foo.")));
    // The combining mark belongs to the last "o", so the prefix would end in the middle of a
    // character and must not match.
    EXPECT_FALSE(LeftoverText::hasPrefix(s("com.foo\u0301.x"), s("com.foo")));
}
