/*
 * Checks the help catalogue as data: the kinds and order of each topic's blocks, important
 * wording, search, and the links from topics to screens. HelpCatalog::blocks gives a topic's
 * blocks, searchCorpus turns them into one text, and filtered picks the topics that match a query.
 * Many wording checks read the corpus, so they do not depend on which block holds a sentence. The
 * wording also depends on whether the system's settings can be opened; one test replaces that
 * answer for the process and puts it back at the end.
 */
#include "app/shell/Feature.h"
#include "app/shell/HelpCatalog.h"
#include "platform/SystemSettings.h"

#include <QUrl>

#include <optional>

#include <gtest/gtest.h>

namespace {

// How many blocks each topic has, and the kinds in order.
struct Shape {
    HelpTopic topic;
    const char* kinds; // l lede, h heading, b body, u bullets, n note, k link
};

// One letter stands for one block, so the length of the string is also the block count: 16 for the
// licence topic. Other tests reach blocks by position, such as the bullets at index 2 of "lhuhbn",
// so moving a block means changing those indexes too.
const Shape kShapes[] = {
    {HelpTopic::welcome, "lbhun"},
    {HelpTopic::gettingStarted, "lhbhbhbhbn"},
    {HelpTopic::dashboard, "lbhun"},
    {HelpTopic::status, "lhub"},
    {HelpTopic::driveHealth, "lhbhbbhbhbnu"},
    {HelpTopic::clean, "lhuhbn"},
    {HelpTopic::uninstall, "lhuhun"},
    {HelpTopic::purge, "lbhun"},
    {HelpTopic::installers, "lbn"},
    {HelpTopic::bigForgotten, "lun"},
    {HelpTopic::analyze, "lhub"},
    {HelpTopic::optimize, "lhuhun"},
    {HelpTopic::startup, "lun"},
    {HelpTopic::history, "lbn"},
    {HelpTopic::menuBar, "lub"},
    {HelpTopic::settings, "lhbhuhbn"},
    {HelpTopic::safety, "lhbhbhbhu"},
    {HelpTopic::permissions, "lhbhbnb"},
    {HelpTopic::acknowledgments, "lhbbhb"},
    {HelpTopic::ziveLicense, "lbhbbbhbbbhbbbkk"},
};

// Turns a block into its letter for the table above. The visitor is instantiated for each type the
// variant can hold, and the letter is chosen at compile time.
char kindLetter(const HelpBlock& block)
{
    return std::visit(
        [](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, HelpBlock::Lede>) return 'l';
            else if constexpr (std::is_same_v<T, HelpBlock::Heading>) return 'h';
            else if constexpr (std::is_same_v<T, HelpBlock::Body>) return 'b';
            else if constexpr (std::is_same_v<T, HelpBlock::Bullets>) return 'u';
            else if constexpr (std::is_same_v<T, HelpBlock::Command>) return 'c';
            else if constexpr (std::is_same_v<T, HelpBlock::Note>) return 'n';
            else return 'k';
        },
        block.value);
}

TEST(HelpCatalogTest, EveryTopicHasItsBlocksInOrderAndNoCommand)
{
    // Compares only the number of topics, 20 on both sides; the loop then compares the contents.
    ASSERT_EQ(std::size(kShapes), kAllHelpTopics.size());
    for (const Shape& shape : kShapes) {
        QString kinds;
        for (const HelpBlock& block : HelpCatalog::blocks(shape.topic))
            kinds.append(QLatin1Char(kindLetter(block)));
        // No row contains 'c', so this comparison also proves that no topic has a command block.
        EXPECT_EQ(kinds, QLatin1String(shape.kinds)) << toString(shape.topic).toStdString();
    }
}

TEST(HelpCatalogTest, BlockListsAreBuiltOnceAndShared)
{
    // Compares addresses, not contents. A function that built an equal list on each call would
    // fail here, and callers could not keep a reference to the result as cheaply.
    EXPECT_EQ(&HelpCatalog::blocks(HelpTopic::clean), &HelpCatalog::blocks(HelpTopic::clean));
}

TEST(HelpCatalogTest, TextsAreTheCataloguesOwn)
{
    const QList<HelpBlock>& welcome = HelpCatalog::blocks(HelpTopic::welcome);
    // Comparing whole blocks checks the kind together with the text, so the same sentence in a
    // body block would fail.
    EXPECT_EQ(welcome.first(), HelpBlock::lede(QStringLiteral(
                                   "Larkspan is a native Mac interface for the cleanup engine. You review each change "
                                   "before it happens. Same safety rules, same operations log.")));
    EXPECT_EQ(welcome.last(), HelpBlock::note(HelpNoteKind::info,
                                              QStringLiteral("Nothing destructive happens until you press a button "
                                                             "that names the amount. Dry-run is the default posture "
                                                             "of every reclaim screen.")));
    // Curly apostrophes and the special characters stay as written.
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::welcome).contains(QStringLiteral("engine’s cleaning logic")));
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::status).contains(QStringLiteral("Settings ▸ General")));
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::status).contains(QStringLiteral("Ctrl+Shift+R refreshes")));
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::settings).contains(QStringLiteral("(1–10 seconds)")));
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::purge).contains(QStringLiteral("output — node_modules")));
    // Builds a second bullets block from the items of the first and compares the two, which tests
    // equality, not wording. std::get throws if the block at this index is of another kind.
    EXPECT_EQ(HelpCatalog::blocks(HelpTopic::clean)[2],
              HelpBlock::bullets(std::get<HelpBlock::Bullets>(HelpCatalog::blocks(HelpTopic::clean)[2].value).items));
    // Index 1 holds the bullets because both topics have the shape "lun".
    EXPECT_EQ(std::get<HelpBlock::Bullets>(HelpCatalog::blocks(HelpTopic::bigForgotten)[1].value).items.size(), 10);
    EXPECT_EQ(std::get<HelpBlock::Bullets>(HelpCatalog::blocks(HelpTopic::startup)[1].value).items.size(), 9);
}

// A sentence about a button that opens the system's settings, or one that
// sends the user to a pane, is there only where such a button shows (tests
// replace the system's answer); elsewhere it says what can be done here
// instead. Each answer has its own catalogue.
TEST(HelpCatalogTest, SentencesNameSettingsButtonsOnlyWhereTheyShow)
{
    // The destructor puts the system's own answer back on any way out of the test, including an
    // exception. Without it, later tests would read the catalogue for the last answer set here.
    struct AnswerRestored {
        ~AnswerRestored() { SystemSettings::setAvailableForTesting(std::nullopt); }
    } restored;
    // Each row gives a topic and the sentence expected under each answer. A topic may have several
    // rows: permissions has three.
    const struct {
        HelpTopic topic;
        const char* withSettings;
        const char* without;
    } cases[] = {
        {HelpTopic::gettingStarted,
         "macOS will not let Larkspan see caches, app leftovers or Downloads until you grant Full Disk Access and "
         "Files & Folders. The Dashboard banner walks you to the right System Settings panes.",
         "Larkspan sees caches, app leftovers and Downloads as far as your account may read them. The Dashboard "
         "banner lists what is missing."},
        {HelpTopic::driveHealth, "Back Up Now opens Time Machine settings. Learn More opens this page.",
         "Learn More opens this page."},
        {HelpTopic::uninstall,
         "that explanation and Show in Finder stay, and the detail says Allow Larkspan to control Finder in System "
         "Settings.",
         "that explanation and Show in Finder stay, so you can move it yourself."},
        {HelpTopic::startup, "Larkspan cannot list or toggle them. Open Login Items settings to change them.",
         "Larkspan cannot list or toggle them."},
        {HelpTopic::settings,
         "Full Disk Access and Downloads & Desktop, with buttons into System Settings and Recheck.",
         "Full Disk Access and Downloads & Desktop, with Recheck."},
        {HelpTopic::permissions, "Larkspan detects what is missing and hands you the right System Settings pane.",
         "Larkspan detects what is missing and lists it on the Dashboard."},
        {HelpTopic::permissions,
         "outside your home folder. Grant it in System Settings \u25B8 Privacy & Security \u25B8 Full Disk Access, "
         "then press Recheck. If Recheck does not clear it, quit Larkspan and open it again.",
         "outside your home folder. This system has no privacy settings to grant it in: Larkspan reads what your "
         "account may read. Press Recheck once that changes. If Recheck does not clear it, quit Larkspan and open it "
         "again."},
        {HelpTopic::permissions,
         "find stale .dmg, .pkg and .zip files there. macOS prompts the first time Larkspan reads either folder.",
         "find stale .dmg, .pkg and .zip files there. This system shows no prompt: Larkspan reads them as your "
         "account may."},
    };
    // Buttons that would open a pane, and the panes themselves.
    const QStringList named{QStringLiteral("Back Up Now"),      QStringLiteral("Login Items settings"),
                            QStringLiteral("walks you to"),     QStringLiteral("hands you"),
                            QStringLiteral("Open Privacy Settings"), QStringLiteral("System Settings"),
                            QStringLiteral("Privacy & Security"),    QStringLiteral("Files & Folders"),
                            QStringLiteral("Time Machine settings")};
    for (const bool open : {true, false}) {
        // Set before the corpus is read, because the answer decides which catalogue is used.
        SystemSettings::setAvailableForTesting(open);
        for (const auto& c : cases) {
            const QString corpus = HelpCatalog::searchCorpus(c.topic);
            // Looks only for the sentence that belongs to the current answer. That alone cannot
            // tell the two apart in each row: "Learn More opens this page." is also part of the
            // longer drive health sentence. The list of names checked below makes the difference,
            // as it forbids "Back Up Now".
            EXPECT_TRUE(corpus.contains(QString::fromUtf8(open ? c.withSettings : c.without)))
                << toString(c.topic).toStdString() << (open ? " with" : " without") << " settings";
        }
        // With settings available these names are allowed, so the sweep runs only for the other
        // answer.
        if (open)
            continue;
        // Goes through all topics, not just those in the table, so a new sentence that names a
        // pane is caught in any topic.
        for (HelpTopic topic : kAllHelpTopics)
            for (const QString& name : named)
                EXPECT_FALSE(HelpCatalog::searchCorpus(topic).contains(name))
                    << toString(topic).toStdString() << " names " << name.toStdString();
    }
    // The same shapes either way.
    for (HelpTopic topic : {HelpTopic::driveHealth, HelpTopic::permissions, HelpTopic::uninstall}) {
        SystemSettings::setAvailableForTesting(true);
        // Held as a copy, not a reference, so switching the answer on the next line cannot change
        // what is compared. QList shares its data, which keeps the copy cheap.
        const QList<HelpBlock> withSettings = HelpCatalog::blocks(topic);
        SystemSettings::setAvailableForTesting(false);
        EXPECT_EQ(withSettings.size(), HelpCatalog::blocks(topic).size()) << toString(topic).toStdString();
    }
}

TEST(HelpCatalogTest, LicenceTopicOpensWithTheCreditAndEndsWithTwoLinks)
{
    const QList<HelpBlock>& licence = HelpCatalog::blocks(HelpTopic::ziveLicense);
    // Fatal because the checks below use indexes up to 15.
    ASSERT_EQ(licence.size(), 16);
    // The lede must be the same text that creditSentence returns, so the credit cannot differ
    // between the two.
    EXPECT_EQ(licence[0], HelpBlock::lede(HelpCatalog::creditSentence()));
    // No author's name or address the program cannot vouch for.
    EXPECT_EQ(HelpCatalog::creditSentence(),
              QStringLiteral("Larkspan uses Zive, free software by its author and contributors, licensed under the "
                             "GNU General Public License, version 3."));
    EXPECT_TRUE(HelpCatalog::creditSentence().contains(QStringLiteral("GNU General Public License, version 3")));
    EXPECT_EQ(licence[3], HelpBlock::body(QStringLiteral("Version 3, 29 June 2007")));
    EXPECT_EQ(licence[14], HelpBlock::link(QStringLiteral("Upstream LICENSE"), QString()));
    EXPECT_EQ(licence[15], HelpBlock::link(QStringLiteral("Full GNU GPL-3.0"), HelpCatalog::gnuGplURL().toString()));
    // Strict parsing refuses characters that the default mode would quietly correct. A relative
    // address would have no scheme and could not be opened on its own.
    const QUrl gpl(std::get<HelpBlock::Link>(licence[15].value).url, QUrl::StrictMode);
    EXPECT_TRUE(gpl.isValid() && !gpl.isRelative() && gpl.scheme() == QLatin1String("https"));
    // The one web address anywhere in the catalogue is the licence's own.
    for (HelpTopic topic : kAllHelpTopics) {
        const QString corpus = HelpCatalog::searchCorpus(topic);
        // Counts occurrences, not different addresses. One of the two is the last link's own,
        // since the corpus includes a link's address after its title.
        EXPECT_EQ(corpus.count(QStringLiteral("://")), topic == HelpTopic::ziveLicense ? 2 : 0) << toString(topic).toStdString();
    }
    EXPECT_TRUE(std::get<HelpBlock::Body>(licence[13].value).text.endsWith(QStringLiteral("the GNU licence page.")));
}

// Equality has to see the note's kind, the order of bullets and the type of block even where the
// texts are equal. The tests that compare whole blocks depend on this.
TEST(HelpCatalogTest, NotesOfDifferentKindsDiffer)
{
    EXPECT_NE(HelpBlock::note(HelpNoteKind::info, QStringLiteral("x")),
              HelpBlock::note(HelpNoteKind::warning, QStringLiteral("x")));
    EXPECT_NE(HelpBlock::bullets({QStringLiteral("a"), QStringLiteral("b")}),
              HelpBlock::bullets({QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_NE(HelpBlock::body(QStringLiteral("x")), HelpBlock::lede(QStringLiteral("x")));
}

TEST(HelpCatalogTest, CorpusIsTitleGroupThenEveryBlockText)
{
    const QString corpus = HelpCatalog::searchCorpus(HelpTopic::welcome);
    // The title, the group and the first block each take one line, in that order. The group's
    // title being in the corpus is what lets a search for it find the topic.
    EXPECT_TRUE(corpus.startsWith(QStringLiteral("Welcome\nStart\nLarkspan is a native Mac interface")));
    // Line breaks stand between the parts only, so none is left at the end.
    EXPECT_FALSE(corpus.endsWith(QLatin1Char('\n')));
    // Bullet items are lines of their own; a note's kind is not in it.
    EXPECT_TRUE(corpus.contains(QStringLiteral("\nTrash rebuildable project artifacts and leftover disk images.\n")));
    // This topic ends with an info note, so the kind would show up here if it were added. The
    // check matches parts of words as well: "information" in the topic's text would also fail.
    EXPECT_FALSE(corpus.contains(QStringLiteral("info")));
    // A link gives its title, then its address.
    EXPECT_TRUE(HelpCatalog::searchCorpus(HelpTopic::ziveLicense)
                    .endsWith(QStringLiteral("Full GNU GPL-3.0\n") + HelpCatalog::gnuGplURL().toString()));
}

TEST(HelpCatalogTest, TopicsFeatureLinksNameRealScreens)
{
    int linked = 0;
    for (HelpTopic topic : kAllHelpTopics) {
        // The link is a plain string, not a Feature, so the compiler cannot catch a misspelt name.
        // Looking it up with featureFromString does.
        if (const std::optional<QString> raw = featureRawValue(topic)) {
            EXPECT_TRUE(featureFromString(*raw).has_value()) << raw->toStdString();
            ++linked;
        }
    }
    // Topics without a link are skipped above, so a lost link would go unnoticed without this
    // count. Twelve topics share a feature's name; Feature::duplicates has no topic of that name.
    EXPECT_EQ(linked, 12);
}

// One query and the topics it should find, in catalogue order.
struct SearchCase {
    const char* query;
    std::vector<HelpTopic> expected; // empty: every topic
    // Tells two kinds of empty list apart: with true the query must return each topic, as a blank
    // query does, and with false it must return none, as "café" does.
    bool all = false;
};

TEST(HelpCatalogTest, SearchFilterByTable)
{
    // The search takes a list and filters it, so the full catalogue is passed in explicitly.
    const QList<HelpTopic> all(kAllHelpTopics.begin(), kAllHelpTopics.end());
    // Spaces around a query and the case of its letters make no difference: "  Credits " finds the
    // same topics as "credits" would. A query of only spaces and line breaks counts as blank.
    // "gnu.org" shows that addresses are searched too.
    const SearchCase cases[] = {
        {"", {}, true},
        {"   \n ", {}, true},
        {"upstream", {HelpTopic::ziveLicense}},
        {"UPSTREAM", {HelpTopic::ziveLicense}},
        {"  Credits ", {HelpTopic::acknowledgments, HelpTopic::ziveLicense}},
        {"gnu.org", {HelpTopic::ziveLicense}},
        {"no such thing here", {}},
        {"homebrew", {HelpTopic::gettingStarted, HelpTopic::installers}},
        // Diacritics count.
        {"café", {}},
        // A figure held to its unit on screen is found with a plain space,
        // or with the no-break space it is shown with.
        {"15 GB", {HelpTopic::driveHealth}},
        {"15\u00a0GB", {HelpTopic::driveHealth}},
    };
    for (const SearchCase& c : cases) {
        const QList<HelpTopic> got = HelpCatalog::filtered(all, QString::fromUtf8(c.query));
        // The comparison depends on order, so the filter must keep the order of the list it was
        // given: acknowledgments comes before the licence.
        const QList<HelpTopic> want = c.all ? all : QList<HelpTopic>(c.expected.begin(), c.expected.end());
        EXPECT_EQ(got, want) << c.query;
    }
}

TEST(HelpCatalogTest, EveryTopicOfAGroupMatchesTheGroupsTitle)
{
    for (HelpGroup group : kAllHelpGroups) {
        // Only the group's own topics are searched, because a title such as "Start" is an ordinary
        // word that may also occur in topics of other groups.
        const QList<HelpTopic> inGroup = topics(group);
        // Lower case makes the match depend on case being ignored, since the corpus holds the
        // title with its capital. Equality with the input list then means that no topic was
        // dropped or moved.
        const QList<HelpTopic> found = HelpCatalog::filtered(inGroup, title(group).toLower());
        EXPECT_EQ(found, inGroup) << title(group).toStdString();
    }
}

} // namespace
