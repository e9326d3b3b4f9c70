/*
 * Exercises the skip list first as text and then as a file. Parsing turns text into normalised
 * rules for a given home, matching compares paths with those rules, and adding and removing edit
 * the raw text so that notes, blank lines and line ends of other rules survive. The file tests run
 * the same chain on disk: fileURL, read, parse or edit, write, and read back. Each of them works
 * in its own throwaway folder, so the tests share no state but the constant home and can run in
 * any order.
 */
#include "junk/JunkWhitelist.h"
#include "junk/rules/SystemJunkClassifier.h"

#include "JunkTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include "support/TestEnvironment.h"

namespace {

using namespace JunkTestSupport;

// Stands for "~" in the tests that work on text alone. The file tests pass a throwaway folder as
// home instead.
const QString kHome = QStringLiteral("/Users/ann");

TEST(JunkWhitelistParse, ReadsRulesCommentsAndNotes)
{
    // Covers how a line becomes a rule: blanks around it are trimmed, a note after " # " is cut
    // off, "~" alone is the home, and "x/../y/./z/" collapses to "y/z". The "#" in "a#b" has no
    // blanks around it and stays in the path.
    const QString text = s("# cleanup exceptions\n"
                           "   # indented comment\n"
                           "~/Library/Caches/com.example.editor # kept for now\n"
                           "\t/Library/Logs/Vendor  \n"
                           "/Users/ann/a#b\n"
                           "\n"
                           "~\n"
                           "/Users/ann/x/../y/./z/\n"
                           "relative/rule\n"
                           "/Library/Logs/Vendor\n");
    // Order and duplicates are kept: "/Library/Logs/Vendor" stands second and last.
    // "relative/rule" comes through as it is, without being joined to the home.
    EXPECT_EQ(JunkWhitelist::parse(text, kHome),
              (QStringList{s("/Users/ann/Library/Caches/com.example.editor"), s("/Library/Logs/Vendor"),
                           s("/Users/ann/a#b"), s("/Users/ann"), s("/Users/ann/y/z"), s("relative/rule"),
                           s("/Library/Logs/Vendor")}));
}

TEST(JunkWhitelistParse, EveryLineBreakSeparatesLines)
{
    // Seven breaks give eight rules: CR LF counts without leaving an empty rule between "/a" and
    // "/b", and the Unicode separators, the vertical tab and the form feed split lines just as LF
    // does.
    const QString text = s("/a\r\n/b\r/c\u2028/d\u0085/e\u2029/f\x0b/g\x0c/h");
    EXPECT_EQ(JunkWhitelist::parse(text, kHome),
              (QStringList{s("/a"), s("/b"), s("/c"), s("/d"), s("/e"), s("/f"), s("/g"), s("/h")}));
    // A rule text that is only a note, or blanks, gives no rule.
    EXPECT_TRUE(JunkWhitelist::parse(s(" # only a note\n \t \n"), kHome).isEmpty());
}

TEST(JunkWhitelistMatch, CoversThePathAndWhatLiesBelowIt)
{
    const QStringList rules = JunkWhitelist::parse(s("~/Library/Caches/Foo/\n"), kHome);
    // The trailing slash is gone after parsing, so the rule equals the folder's own path and can
    // be extended by "/" to test what lies below.
    ASSERT_EQ(rules, QStringList{s("/Users/ann/Library/Caches/Foo")});
    struct Case {
        const char* path;
        bool covered;
    };
    // "FooBar" begins with the rule's characters but is a sibling, so a plain prefix test would
    // wrongly cover it. The comparison is case-sensitive, a rule does not reach up to its parent,
    // and an empty path is covered by nothing.
    for (const Case& c : {Case{"/Users/ann/Library/Caches/Foo", true},
                          Case{"/Users/ann/Library/Caches/Foo/bar", true},
                          Case{"/Users/ann/Library/Caches/FooBar", false},
                          Case{"/Users/ann/library/caches/foo", false},
                          Case{"/Users/ann/Library/Caches", false}, Case{"", false}}) {
        EXPECT_EQ(JunkWhitelist::matches(s(c.path), rules), c.covered) << c.path;
    }
}

TEST(JunkWhitelistMatch, ARootRuleCoversTheRootAlone)
{
    // "/" followed by "/" is "//", which no normalised path starts with.
    const QStringList rules = JunkWhitelist::parse(s("/\n//\n/.\n"), kHome);
    // All three spellings normalise to "/", the one rule that keeps its slash.
    ASSERT_EQ(rules, (QStringList{s("/"), s("/"), s("/")}));
    EXPECT_TRUE(JunkWhitelist::matches(s("/"), rules));
    EXPECT_EQ(JunkWhitelist::matchingRule(s("/"), rules), s("/"));
    for (const char* path : {"/Users/ann/Library/Caches/x", "/Library/Logs/y", "/a"}) {
        EXPECT_FALSE(JunkWhitelist::matches(s(path), rules)) << path;
        // No match is reported as an empty string, which cannot be mistaken for a rule because
        // parsing yields no empty ones.
        EXPECT_TRUE(JunkWhitelist::matchingRule(s(path), rules).isEmpty()) << path;
    }
    // Adding under a root rule writes the path's own rule.
    const auto added = JunkWhitelist::adding(s("/Library/Logs/y"), s("/\n"), kHome);
    ASSERT_TRUE(added);
    EXPECT_EQ(*added, s("/\n/Library/Logs/y\n"));
}

TEST(JunkWhitelistMatch, MatchingRulePrefersExactThenLongest)
{
    // The order is mixed on purpose. "/a/b/c/d" lies below all four rules and gets "/a/b/c",
    // although "/a" comes first; "/a/b" gets its equal, although "/a" covers it as well.
    const QStringList rules{s("/a"), s("/a/b/c"), s("/a/b"), s("/a/b/c")};
    EXPECT_EQ(JunkWhitelist::matchingRule(s("/a/b/c/d"), rules), s("/a/b/c"));
    EXPECT_EQ(JunkWhitelist::matchingRule(s("/a/b"), rules), s("/a/b"));
    EXPECT_EQ(JunkWhitelist::matchingRule(s("/a/x"), rules), s("/a"));
    EXPECT_TRUE(JunkWhitelist::matchingRule(s("/ab"), rules).isEmpty());
}

TEST(JunkWhitelistEdit, AddingAppendsTheFullPathOnce)
{
    struct Case {
        const char* path;
        const char* text;
        const char* expected;
    };
    // The new rule gets a line of its own: "/a" has no final break, so one goes in before "/x",
    // while "/a\n" needs none. Existing CR LF ends stay, and the added line ends in LF. When a
    // listed rule already covers the path, the text comes back unchanged, even without a final
    // break.
    for (const Case& c : {
             Case{"~/Library/Caches/Foo", "", "/Users/ann/Library/Caches/Foo\n"},
             Case{"/x", "/a", "/a\n/x\n"},
             Case{"/x", "/a\n", "/a\n/x\n"},
             Case{"/x", "/a\r\n", "/a\r\n/x\n"},
             Case{"/a/b/c", "# keep\n/a # note\n", "# keep\n/a # note\n"}, // an ancestor is listed
             Case{"/a", "/a", "/a"},
         }) {
        const auto result = JunkWhitelist::adding(s(c.path), s(c.text), kHome);
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(*result, s(c.expected)) << c.path << " to " << c.text;
    }
}

TEST(JunkWhitelistEdit, AddingRefusesPathsThatWouldBecomeMoreRules)
{
    // The first path would otherwise be written as two lines, and the second, "/Users/ann", would
    // cover the whole home. A tab and the control character \x01 break no line but are refused
    // too.
    for (const char* path : {"/Users/ann/evil\n/Users/ann", "/Users/ann/a\rb", "/Users/ann/a\u2028b",
                             "/Users/ann/a\u0085b", "/Users/ann/nul\x01", "/Users/ann/a\tb"}) {
        const auto result = JunkWhitelist::adding(s(path), s("/keep\n"), kHome);
        ASSERT_FALSE(result) << path;
        EXPECT_EQ(result.error().kind, JunkWhitelistError::Kind::unsafePath);
        EXPECT_EQ(result.error().description(), s("Couldn\u2019t update the skip list."));
    }
}

TEST(JunkWhitelistEdit, AddingRefusesPathsThatWouldReadBackAsAnotherRule)
{
    // " # " starts a note: the rule would read back as "/Users/ann/a".
    for (const char* path : {"/Users/ann/a # b", "/Users/ann/x # /y/z", "~/dir # note/file"}) {
        const auto result = JunkWhitelist::adding(s(path), s("/keep\n"), kHome);
        ASSERT_FALSE(result) << path;
        // The description is the same as for unsafePath, so the kind is what tells the two
        // refusals apart. This one must also offer a suggestion.
        EXPECT_EQ(result.error().kind, JunkWhitelistError::Kind::noteMark);
        EXPECT_EQ(result.error().description(), s("Couldn\u2019t update the skip list."));
        EXPECT_FALSE(result.error().recoverySuggestion().isEmpty());
    }
    // A number sign without blanks on both sides is part of the path, and
    // every rule written reads back as exactly the path it was written for.
    for (const char* path : {"/Users/ann/a#b", "/Users/ann/a #b", "/Users/ann/a# b", "/Users/ann/a b /", "/Users/ann/#"}) {
        const auto result = JunkWhitelist::adding(s(path), QString(), kHome);
        ASSERT_TRUE(result) << path;
        // Parsed rules are normalised, so the expectation has to be as well: the literal
        // "/Users/ann/a b /" ends in a slash that the rule does not keep.
        const QString rule = SystemJunkClassifier::normalize(s(path), kHome);
        EXPECT_EQ(JunkWhitelist::parse(*result, kHome), QStringList{rule}) << path;
        EXPECT_TRUE(JunkWhitelist::matches(rule, JunkWhitelist::parse(*result, kHome))) << path;
    }
}

TEST(JunkWhitelistEdit, RemovingDropsOnlyThatRuleAndKeepsEverythingElse)
{
    struct Case {
        const char* rule;
        const char* text;
        const char* expected;
    };
    // Lines are compared by the rule they parse to, so "/a", "/a/" and "/a # note" all go when
    // "/a" is removed, each with its note, while rules above or below it stay. Text that ended in
    // a break still does: "/a\n" becomes "\n", but "/a" becomes empty and "/b\n/a" becomes "/b".
    // Removing an unlisted rule changes nothing.
    for (const Case& c : {
             Case{"/a", "#\n/a # note\n/a/b\n", "#\n/a/b\n"},
             Case{"/a", "/a", ""},
             Case{"/a", "/a\n", "\n"},
             Case{"/a", "/b\n/a", "/b"},
             Case{"/a", "/b\n/a\n/a/\n\n/c # why\n", "/b\n\n/c # why\n"},
             Case{"~/x", "  /Users/ann/x  # mine\n/Users/ann/x/y\n/Users/ann\n", "/Users/ann/x/y\n/Users/ann\n"},
             Case{"/b", "/a\r\n/b\r\n/c\r\n", "/a\r\n/c\r\n"},
             Case{"/missing", "/a\n# c\n", "/a\n# c\n"},
             Case{"/missing", "/a", "/a"},
         }) {
        EXPECT_EQ(JunkWhitelist::removing(s(c.rule), s(c.text), kHome), s(c.expected))
            << c.rule << " from " << c.text;
    }
}

TEST(JunkWhitelistFile, ReadsMissingAsEmptyAndLeavesUndecodableFilesAlone)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = JunkWhitelist::fileURL(dir.path());
    EXPECT_EQ(url, dir.path() + s("/.config/zive/whitelist"));

    // A missing file is a success with empty text, so a first rule can be added without treating
    // it as an error.
    const auto missing = JunkWhitelist::read(url);
    ASSERT_TRUE(missing);
    EXPECT_TRUE(missing->isEmpty());

    // The bytes FF and FE occur in no valid UTF-8. Reading fails instead of substituting
    // characters, since an edit written back would then alter the user's bytes. rules() has no way
    // to report the error and returns an empty list, leaving out even the readable "/a".
    writeBytes(url, QByteArray("/a\n\xff\xfe/b\n"));
    const auto broken = JunkWhitelist::read(url);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, JunkWhitelistError::Kind::notUtf8);
    EXPECT_TRUE(JunkWhitelist::rules(url, dir.path()).isEmpty());

    // A folder where the file should be cannot be read either.
    const QString folderURL = JunkWhitelist::fileURL(dir.path() + s("/other"));
    QDir().mkpath(folderURL);
    EXPECT_EQ(JunkWhitelist::read(folderURL).error().kind, JunkWhitelistError::Kind::unreadable);
}

TEST(JunkWhitelistFile, ProtectAndReleaseRoundTripsByteForByte)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString home = dir.path();
    const QString url = JunkWhitelist::fileURL(home);
    // A byte-order mark, a Windows line end, a non-ASCII name and a note all survive.
    const QByteArray original = "\xEF\xBB\xBF# mine\r\n~/Library/Caches/Caf\xC3\xA9 # accents\r\n/Library/Logs/V";
    writeBytes(url, original);

    const auto text = JunkWhitelist::read(url);
    ASSERT_TRUE(text);
    // The byte-order mark in front does not stop "# mine" from being a note, and the bytes C3 A9
    // decode to a single letter.
    EXPECT_EQ(JunkWhitelist::parse(*text, home),
              (QStringList{home + s("/Library/Caches/Caf\u00e9"), s("/Library/Logs/V")}));

    const QString added = home + s("/Library/Caches/New");
    const auto withRule = JunkWhitelist::adding(added, *text, home);
    ASSERT_TRUE(withRule);
    ASSERT_TRUE(JunkWhitelist::write(*withRule, url));
    // The original has no final break, so adding puts one before the new rule as well as one after
    // it.
    EXPECT_EQ(fileBytes(url), original + "\n" + added.toUtf8() + "\n");

    const auto reread = JunkWhitelist::read(url);
    ASSERT_TRUE(reread);
    const QStringList rules = JunkWhitelist::parse(*reread, home);
    EXPECT_EQ(JunkWhitelist::matchingRule(added + s("/inner"), rules), added);
    ASSERT_TRUE(JunkWhitelist::write(JunkWhitelist::removing(added, *reread, home), url));
    // The break added in front of the rule remains, because removing keeps a final break. All the
    // original bytes are intact before it.
    EXPECT_EQ(fileBytes(url), original + "\n");
}

TEST(JunkWhitelistFile, WriteCreatesTheFoldersAndReportsFailures)
{
    TestEnvironment::ThrowawayFolder dir;
    const QString url = JunkWhitelist::fileURL(dir.path() + s("/fresh"));
    ASSERT_TRUE(JunkWhitelist::write(s("/a\n"), url));
    EXPECT_EQ(fileBytes(url), QByteArray("/a\n"));

    // A file where the folder should be: the folder cannot be made.
    writeBytes(dir.path() + s("/blocked/.config"), "not a folder");
    // Making the folder and placing the file fail with different kinds; this case stops at the
    // first step, the next one at the second.
    const auto blocked = JunkWhitelist::write(s("/a\n"), JunkWhitelist::fileURL(dir.path() + s("/blocked")));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().kind, JunkWhitelistError::Kind::createFolder);

    // A folder where the file should be: it cannot be replaced.
    const QString folderURL = JunkWhitelist::fileURL(dir.path() + s("/dir"));
    QDir().mkpath(folderURL);
    const auto unwritable = JunkWhitelist::write(s("/a\n"), folderURL);
    ASSERT_FALSE(unwritable);
    EXPECT_EQ(unwritable.error().kind, JunkWhitelistError::Kind::write);
    // A refused write must leave what stood at the path in place.
    EXPECT_TRUE(QFileInfo(folderURL).isDir());
}

TEST(JunkWhitelistFile, AnEditFollowsTheUsersLinksToARegularFileOnly)
{
    // Configuration folders are often links into a folder kept elsewhere:
    // the edit reaches the linked file and the links stay. What a link leads
    // to must be a regular file; a dangling link or one to a folder is refused
    // and nothing new appears.
    TestEnvironment::ThrowawayFolder dir;
    const QString target = dir.path() + s("/dotfiles/whitelist");
    writeBytes(target, "/a\n");
    const QString url = JunkWhitelist::fileURL(dir.path() + s("/home"));
    QDir().mkpath(QFileInfo(url).absolutePath());
    ASSERT_TRUE(QFile::link(target, url));
    ASSERT_TRUE(JunkWhitelist::write(s("/a\n/b\n"), url));
    // Reading through the link would show the new text even if the link had been replaced by a
    // file, so the link and its target are checked separately.
    EXPECT_TRUE(QFileInfo(url).isSymLink());
    EXPECT_EQ(fileBytes(target), QByteArray("/a\n/b\n"));

    const QString folderURL = JunkWhitelist::fileURL(dir.path() + s("/home2"));
    // Going up two levels creates ".config" only, which leaves the name of the folder below it
    // free for a link to "dotfiles". The path then ends in the same "whitelist" file as before,
    // this time through a linked folder.
    QDir().mkpath(QFileInfo(QFileInfo(folderURL).absolutePath()).absolutePath());
    ASSERT_TRUE(QFile::link(dir.path() + s("/dotfiles"), QFileInfo(folderURL).absolutePath()));
    ASSERT_TRUE(JunkWhitelist::write(s("/c\n"), folderURL));
    EXPECT_TRUE(QFileInfo(QFileInfo(folderURL).absolutePath()).isSymLink());
    EXPECT_EQ(fileBytes(target), QByteArray("/c\n"));

    struct Case {
        const char* name;
        QString linkTarget;
    };
    QDir().mkpath(dir.path() + s("/a-folder"));
    for (const Case& c : {Case{"dangling", dir.path() + s("/nowhere/whitelist")},
                          Case{"folder", dir.path() + s("/a-folder")}}) {
        SCOPED_TRACE(c.name);
        const QString home = dir.path() + s("/home-") + QString::fromLatin1(c.name);
        const QString linked = JunkWhitelist::fileURL(home);
        QDir().mkpath(QFileInfo(linked).absolutePath());
        ASSERT_TRUE(QFile::link(c.linkTarget, linked));
        const auto written = JunkWhitelist::write(s("/d\n"), linked);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error().kind, JunkWhitelistError::Kind::write);
        // Both checks run for both links: the missing target folder must not be created, and the
        // linked folder must not receive a file.
        EXPECT_FALSE(QFileInfo::exists(dir.path() + s("/nowhere")));
        EXPECT_TRUE(QDir(dir.path() + s("/a-folder")).isEmpty());
    }
}

} // namespace
