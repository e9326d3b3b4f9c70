/*
 * Follows a startup item from the bytes of its property list to the words shown for it. parse
 * makes a Parsed from bytes and path, falling back key by key; kind and isUserAgentPlist judge the
 * path; owner and isOrphaned match the Parsed against the applications; signingTarget picks what a
 * signature is to be looked for on. Team lookup, existence check and executable test are handed in
 * as functions, so those cases need no files, whereas the four-byte test writes real ones.
 */
#include "startup/rules/StartupRules.h"

#include "support/TestEnvironment.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace R = StartupItems::Rules;
using StartupItems::App;
using StartupItems::Kind;
using StartupItems::OwnerMethod;
using StartupItems::Parsed;
using StartupItems::RowState;
using StartupItems::Schedule;
using TestEnvironment::s;

namespace {

// The file name without its extension, com.example.agent, is the label expected wherever the data
// gives none.
const QString kAgentPath = QStringLiteral("/Users/u/Library/LaunchAgents/com.example.agent.plist");

QByteArray xml(const QVariantMap& job)
{
    return PropertyList::toXml(job);
}

// {"Label": label} as a binary property list.
QByteArray binaryLabel(const QByteArray& label)
{
    // Three objects follow the eight-byte header: the dictionary, its key and its value. For
    // bin.agent they start at 8, 11 and 17, and the table of these offsets starts at 27. Each
    // offset takes one byte, so the whole has to stay small.
    QByteArray bytes = "bplist00";
    const int dict = bytes.size();
    bytes += QByteArray("\xD1\x01\x02", 3);
    const int key = bytes.size();
    bytes += char(0x50 | 5);
    bytes += "Label";
    const int value = bytes.size();
    // Type and length share this byte, with four bits for the length. The label must stay under 15
    // bytes, because 15 itself means that the length follows separately.
    bytes += char(0x50 | label.size());
    bytes += label;
    const int table = bytes.size();
    bytes += char(dict);
    bytes += char(key);
    bytes += char(value);
    // The trailer's longer fields are big-endian, so a small value sits in the last byte of its
    // field: the count of objects at 15, the table's offset at 31. The bytes between stay zero and
    // make object 0, the dictionary, the top one.
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 3;
    trailer[31] = char(table);
    return bytes + trailer;
}

// A binary property list whose top-level array holds itself.
QByteArray selfHolding()
{
    // The length is given because the text contains a zero byte, at which a C string would end.
    // The array at offset 8 has one element, object 0, which is the array itself; the byte at
    // offset 10 is the offset table. A reader that followed references without keeping track would
    // not finish.
    QByteArray bytes("bplist00\xA1\x00\x08", 11);
    QByteArray trailer(32, '\0');
    trailer[6] = 1;
    trailer[7] = 1;
    trailer[15] = 1;
    trailer[31] = 10;
    return bytes + trailer;
}

Parsed parsed(const QString& label, std::optional<QString> program = std::nullopt, QStringList bundles = {})
{
    Parsed p;
    p.label = label;
    p.program = std::move(program);
    p.bundles = std::move(bundles);
    return p;
}

} // namespace

TEST(StartupRulesParse, ReadsTheJobAndFallsBackKeyByKey)
{
    const QVariantList arguments{QStringLiteral("/opt/tool/bin/run"), QStringLiteral("--quiet")};
    // The expected values run label, program, schedule, bundles, arguments, malformed. The label
    // is trimmed, but the program keeps its trailing blank. Without a Program the first argument
    // serves, and an empty one ends the search: /bin/later is not tried. One number among the
    // arguments voids the whole list, and with it the program. None of this marks the job as
    // malformed.
    const struct {
        const char* name;
        QByteArray data;
        Parsed expected;
    } table[] = {
        {"every key",
         xml({{"Label", s(" com.example.agent \n")},
              {"Program", s("/opt/tool/bin/run ")},
              {"ProgramArguments", arguments},
              {"AssociatedBundleIdentifiers", QVariantList{s("com.example.app")}},
              {"RunAtLoad", true}}),
         {s("com.example.agent"), s("/opt/tool/bin/run "), Schedule::login, {s("com.example.app")},
          {s("/opt/tool/bin/run"), s("--quiet")}, false}},
        {"blank label: the file name",
         xml({{"Label", s(" \t\n")}}),
         {s("com.example.agent"), std::nullopt, Schedule::onDemand, {}, {}, false}},
        {"label not text", xml({{"Label", 7}}), {s("com.example.agent"), std::nullopt, Schedule::onDemand, {}, {}, false}},
        {"no Program: the first argument",
         xml({{"Label", s("a")}, {"ProgramArguments", QVariantList{s("/bin/x"), s("-v")}}}),
         {s("a"), s("/bin/x"), Schedule::onDemand, {}, {s("/bin/x"), s("-v")}, false}},
        {"empty Program and empty first argument: none",
         xml({{"Label", s("a")}, {"Program", s("")}, {"ProgramArguments", QVariantList{s(""), s("/bin/later")}}}),
         {s("a"), std::nullopt, Schedule::onDemand, {}, {s(""), s("/bin/later")}, false}},
        {"arguments with a number are no list of texts",
         xml({{"Label", s("a")}, {"ProgramArguments", QVariantList{s("/bin/x"), 3}}}),
         {s("a"), std::nullopt, Schedule::onDemand, {}, {}, false}},
        {"one bundle as text is none",
         xml({{"Label", s("a")}, {"AssociatedBundleIdentifiers", s("com.example.app")}}),
         {s("a"), std::nullopt, Schedule::onDemand, {}, {}, false}},
        {"line breaks and letters stay in the label",
         xml({{"Label", s("com.exämple\nagent")}}),
         {s("com.exämple\nagent"), std::nullopt, Schedule::onDemand, {}, {}, false}},
        {"binary form", binaryLabel("bin.agent"), {s("bin.agent"), std::nullopt, Schedule::onDemand, {}, {}, false}},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::parse(row.data, kAgentPath), row.expected) << row.name;
}

TEST(StartupRulesParse, ScheduleKeysTakePrecedenceInOrder)
{
    const QVariantMap calendar{{"Hour", 3}};
    // For KeepAlive, and after it for the schedule keys, presence alone decides: KeepAlive false
    // still gives keepAlive, and an empty QueueDirectories still gives onSchedule. RunAtLoad comes
    // last and counts only as a real true; false, the number 1 and the text true all end in
    // onDemand.
    const struct {
        const char* name;
        QVariantMap keys;
        Schedule expected;
    } table[] = {
        {"KeepAlive false beats StartInterval", {{"KeepAlive", false}, {"StartInterval", 60}}, Schedule::keepAlive},
        {"KeepAlive as a dictionary", {{"KeepAlive", QVariantMap{{"SuccessfulExit", false}}}}, Schedule::keepAlive},
        {"WatchPaths beats RunAtLoad", {{"RunAtLoad", true}, {"WatchPaths", QVariantList{s("/tmp/x")}}}, Schedule::onSchedule},
        {"StartCalendarInterval", {{"StartCalendarInterval", calendar}}, Schedule::onSchedule},
        {"QueueDirectories", {{"QueueDirectories", QVariantList{}}}, Schedule::onSchedule},
        {"StartInterval", {{"StartInterval", 3600}}, Schedule::onSchedule},
        {"RunAtLoad true", {{"RunAtLoad", true}}, Schedule::login},
        {"RunAtLoad false", {{"RunAtLoad", false}}, Schedule::onDemand},
        {"RunAtLoad as a number", {{"RunAtLoad", 1}}, Schedule::onDemand},
        {"RunAtLoad as text", {{"RunAtLoad", s("true")}}, Schedule::onDemand},
        {"nothing", {}, Schedule::onDemand},
    };
    for (const auto& row : table) {
        QVariantMap job = row.keys;
        job.insert(QStringLiteral("Label"), QStringLiteral("a"));
        EXPECT_EQ(R::parse(xml(job), kAgentPath).schedule, row.expected) << row.name;
    }
}

TEST(StartupRulesParse, WhatIsNoDictionaryIsMalformedUnderItsFileName)
{
    // 5000 dictionaries are opened and not closed. A parser that recursed for each level could run
    // out of stack before it found the text incomplete.
    QByteArray nested = "<?xml version=\"1.0\"?><plist version=\"1.0\">";
    nested += QByteArray("<dict><key>Label</key><string>deep</string><key>k</key>").repeated(5000);
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("\x00\xff garbage \x01", 12),
        "bplist00\xD1\x01",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>Label</key><string>a</string></dict></array></plist>",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><string>just text</string></plist>",
        nested,
        selfHolding(),
    };
    // The array holding a good dictionary ends here too: a job is accepted only at the top level,
    // and its label a is not picked up.
    const Parsed malformed{s("com.example.agent"), std::nullopt, Schedule::onDemand, {}, {}, true};
    for (const QByteArray& data : cases)
        EXPECT_EQ(R::parse(data, kAgentPath), malformed) << data.left(40).toStdString();
    // The fallback keeps every dot but the extension's; a hidden name has none.
    EXPECT_EQ(R::parse("x", s("/a/b/c.d.plist")).label, s("c.d"));
    // Cutting at the last dot would leave an empty label here, so a name that starts with its only
    // dot is kept whole.
    EXPECT_EQ(R::parse("x", s("/a/b/.plist")).label, s(".plist"));
    EXPECT_EQ(R::parse("x", s("/a/b/noext")).label, s("noext"));
}

TEST(StartupRulesPlace, KindFollowsLabelThenLocation)
{
    const QString home = s("/Users/u");
    // A com.apple. label outranks the folder, yet isUserAgentPlist goes by the path alone and
    // still says true for it. Doubled slashes and . steps are dropped, but .. is not resolved into
    // the user's folder, so sub/../a.plist does not count as the user's. A LaunchAgents folder
    // elsewhere, another user's included, gives machineAgent.
    const struct {
        const char* path;
        const char* label;
        Kind kind;
        bool userAgent;
    } table[] = {
        {"/Users/u/Library/LaunchAgents/a.plist", "a", Kind::userAgent, true},
        {"/Users/u/Library/LaunchAgents/A.PLIST", "a", Kind::userAgent, true},
        {"/Users/u//Library/LaunchAgents/./a.plist", "a", Kind::userAgent, true},
        {"/Users/u/Library/LaunchAgents/.plist", "a", Kind::userAgent, true},
        {"/Users/u/Library/LaunchAgents/a.plist", "com.apple.a", Kind::apple, true},
        {"/Users/u/Library/LaunchAgents/sub/a.plist", "a", Kind::machineAgent, false},
        {"/Users/u/Library/LaunchAgents/a.txt", "a", Kind::machineAgent, false},
        {"/Users/u/Library/LaunchAgents/sub/../a.plist", "a", Kind::machineAgent, false},
        {"/Users/u/Library/LaunchAgents/../LaunchDaemons/a.plist", "a", Kind::daemon, false},
        {"/Users/uu/Library/LaunchAgents/a.plist", "a", Kind::machineAgent, false},
        {"Users/u/Library/LaunchAgents/a.plist", "a", Kind::machineAgent, false},
        {"/Library/LaunchAgents/a.plist", "a", Kind::machineAgent, false},
        {"/Library/LaunchDaemons/a.plist", "a", Kind::daemon, false},
        {"/System/Library/LaunchDaemons/a.plist", "a", Kind::apple, false},
        {"/Library/LaunchDaemons/a.plist", "com.apple.a", Kind::apple, false},
        {"/Library/LaunchDaemons/a.plist", "com.applex.a", Kind::daemon, false},
        {"/opt/launch/a.plist", "a", Kind::other, false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(R::kind(s(row.path), home, s(row.label)), row.kind) << row.path << " " << row.label;
        EXPECT_EQ(R::isUserAgentPlist(s(row.path), home), row.userAgent) << row.path;
    }
    // The home is compared in the same standard form, trailing slash or not.
    EXPECT_TRUE(R::isUserAgentPlist(s("/Users/u/Library/LaunchAgents/a.plist"), s("/Users/u/")));
    EXPECT_FALSE(R::isUserAgentPlist(s("/Users/u/Library/LaunchAgents/a.plist"), s("Users/u")));
}

TEST(StartupRulesPlace, EnclosingAppIsTheOutermostBundle)
{
    // The path is read from its root, and the first step ending in .app, in lower case, closes the
    // result; Helper.app inside Tool.app therefore yields Tool.app. The result has single slashes
    // and a leading one, so even the relative Tool.app/x gives /Tool.app.
    const struct {
        const char* path;
        std::optional<const char*> app;
    } table[] = {
        {"/Applications/Tool.app/Contents/MacOS/tool", "/Applications/Tool.app"},
        {"/Applications/Tool.app/Contents/Library/LoginItems/Helper.app/Contents/MacOS/helper", "/Applications/Tool.app"},
        {"//Applications//Tool.app/x", "/Applications/Tool.app"},
        {"/Applications/Tool.app", "/Applications/Tool.app"},
        {"Tool.app/x", "/Tool.app"},
        {"/Applications/Tool.APP/x", std::nullopt},
        {"/Applications/Tool.application/x", std::nullopt},
        {"/usr/local/bin/tool", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : table) {
        const std::optional<QString> expected = row.app ? std::optional(s(*row.app)) : std::nullopt;
        EXPECT_EQ(R::enclosingApp(s(row.path)), expected) << row.path;
    }
}

TEST(StartupRulesOwner, TheFirstStepThatFindsOneWins)
{
    const QList<App> apps{
        {s("Alpha"), s("com.alpha"), s("/Applications/Alpha.app"), s("TEAMA")},
        {s("Beta"), s("com.beta"), s("/Applications/Beta.app"), std::nullopt},
        {s("Gamma"), s("com.gamma"), s("/Users/u/Applications/Gamma.app"), s("TEAMG")},
    };
    // Stands in for reading a program's signature. NOBODY is a team that none of the applications
    // has, which makes the search go on to the label.
    const auto teams = [](const QString& program) -> std::optional<QString> {
        if (program == QLatin1String("/opt/gamma/bin/g"))
            return s("TEAMG");
        if (program == QLatin1String("/opt/other/bin/o"))
            return s("NOBODY");
        return std::nullopt;
    };
    // The steps run associated bundle, containing application, team, label prefix. A step can end
    // the search without an installed application: Foo.app is named although the label
    // com.beta.helper would lead to Beta. Among associated bundles the order of apps counts, so
    // Alpha wins though com.beta is listed first; if none is installed, the first identifier
    // listed becomes the name. A prefix must end at a dot or at the label's end, which keeps
    // com.betamax.agent away from Beta.
    const struct {
        const char* name;
        Parsed parsed;
        R::Owner owner;
    } table[] = {
        {"an installed associated bundle", parsed(s("x"), s("/Applications/Alpha.app/Contents/MacOS/a"), {s("com.missing"), s("com.beta")}),
         {s("Beta"), OwnerMethod::associatedBundle, s("com.beta")}},
        {"the applications' order decides", parsed(s("x"), std::nullopt, {s("com.beta"), s("com.alpha")}),
         {s("Alpha"), OwnerMethod::associatedBundle, s("com.alpha")}},
        {"a missing associated bundle", parsed(s("x"), std::nullopt, {s("com.missing"), s("com.beta.not")}),
         {s("com.missing"), OwnerMethod::associatedBundle, s("com.missing")}},
        {"the containing application", parsed(s("x"), s("/Applications/Alpha.app/Contents/MacOS/a")),
         {s("Alpha"), OwnerMethod::containingApp, s("com.alpha")}},
        {"a nested helper belongs to the outer bundle",
         parsed(s("x"), s("/Applications/Alpha.app/Contents/Library/LoginItems/H.app/Contents/MacOS/h")),
         {s("Alpha"), OwnerMethod::containingApp, s("com.alpha")}},
        {"a bundle that is not installed", parsed(s("com.beta.helper"), s("/Applications/Foo.app/Contents/MacOS/foo")),
         {s("Foo.app"), OwnerMethod::containingApp, std::nullopt}},
        {"the program's team", parsed(s("com.beta.helper"), s("/opt/gamma/bin/g")),
         {s("Gamma"), OwnerMethod::teamID, s("com.gamma")}},
        {"an unknown team goes on to the label", parsed(s("com.beta.helper"), s("/opt/other/bin/o")),
         {s("Beta"), OwnerMethod::labelPrefix, s("com.beta")}},
        {"the label itself", parsed(s("com.beta")), {s("Beta"), OwnerMethod::labelPrefix, s("com.beta")}},
        {"a longer word is no prefix", parsed(s("com.betamax.agent")), {s("Unknown"), OwnerMethod::unknown, std::nullopt}},
        {"nothing", parsed(s("x"), s("/usr/bin/true")), {s("Unknown"), OwnerMethod::unknown, std::nullopt}},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::owner(row.parsed, apps, teams), row.owner) << row.name;

    // Without applications an associated bundle still names the owner; the
    // team is not asked for a program that lies in a bundle.
    EXPECT_EQ(R::owner(parsed(s("x"), std::nullopt, {s("com.alpha")}), {}, teams),
              (R::Owner{s("com.alpha"), OwnerMethod::associatedBundle, s("com.alpha")}));
    int asked = 0;
    // Would answer with Alpha's team if asked, so a count of zero shows that the bundle in the
    // path settles the owner before the lookup.
    const auto counting = [&](const QString&) -> std::optional<QString> {
        ++asked;
        return s("TEAMA");
    };
    (void)R::owner(parsed(s("x"), s("/Applications/Foo.app/Contents/MacOS/foo")), apps, counting);
    EXPECT_EQ(asked, 0);
    // An application with an empty path is a prefix of nothing.
    EXPECT_EQ(R::owner(parsed(s("x"), s("/opt/Tool.app/x")), {{s("Empty"), s("com.empty"), s(""), std::nullopt}}, {}).name,
              s("Tool.app"));
}

TEST(StartupRulesOwner, OrphanedWhenTheApplicationIsGone)
{
    const QList<App> apps{{s("Beta"), s("com.beta"), s("/Applications/Beta.app"), std::nullopt}};
    // Knows the bundle's path and not the program's, so the rows with Here.app pass only if the
    // enclosing bundle is what gets checked.
    const auto exists = [](const QString& path) { return path == QLatin1String("/Applications/Here.app"); };
    // A program inside a bundle is judged by that bundle, even when the associated ones are
    // missing. Without such a program the associated bundles decide, and one installed among them
    // is enough. An empty list of applications cannot show that a bundle is gone, so that row
    // expects false.
    const struct {
        const char* name;
        Parsed parsed;
        OwnerMethod method;
        QList<App> apps;
        bool orphaned;
    } table[] = {
        {"program in a missing bundle", parsed(s("x"), s("/Applications/Foo.app/Contents/MacOS/foo")),
         OwnerMethod::containingApp, apps, true},
        {"program in a present bundle", parsed(s("x"), s("/Applications/Here.app/Contents/MacOS/h")),
         OwnerMethod::containingApp, apps, false},
        {"a present bundle outweighs missing associated ones",
         parsed(s("x"), s("/Applications/Here.app/Contents/MacOS/h"), {s("com.missing")}), OwnerMethod::associatedBundle,
         apps, false},
        {"associated bundle not installed", parsed(s("x"), std::nullopt, {s("com.missing")}),
         OwnerMethod::associatedBundle, apps, true},
        {"nothing is orphaned by bundles without applications", parsed(s("x"), std::nullopt, {s("com.missing")}),
         OwnerMethod::associatedBundle, {}, false},
        {"associated bundle installed", parsed(s("x"), std::nullopt, {s("com.missing"), s("com.beta")}),
         OwnerMethod::associatedBundle, apps, false},
        {"containing-app method without a bundle", parsed(s("x"), s("/usr/local/bin/x")), OwnerMethod::containingApp,
         apps, false},
        {"no program, no bundles", parsed(s("x")), OwnerMethod::unknown, apps, false},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::isOrphaned(row.parsed, row.apps, row.method, exists), row.orphaned) << row.name;
}

TEST(StartupRulesSigning, FourBytesTellAnExecutable)
{
    TestEnvironment::ThrowawayFolder dir;
    // Four bytes, in either byte order, are enough and what follows is ignored, as thin64-swapped
    // shows; three are too few. The elf literal is split because E is a hexadecimal digit and
    // would be read as part of the escape before it.
    const struct {
        const char* name;
        QByteArray head;
        bool executable;
    } table[] = {
        {"fat", "\xCA\xFE\xBA\xBE", true},       {"fat64", "\xCA\xFE\xBA\xBF", true},
        {"fat-swapped", "\xBE\xBA\xFE\xCA", true}, {"fat64-swapped", "\xBF\xBA\xFE\xCA", true},
        {"thin32", "\xFE\xED\xFA\xCE", true},    {"thin64", "\xFE\xED\xFA\xCF", true},
        {"thin32-swapped", "\xCE\xFA\xED\xFE", true}, {"thin64-swapped", "\xCF\xFA\xED\xFE\x07\x00", true},
        {"elf", "\x7F" "ELF\x02\x01", false},      {"three-bytes", "\xCA\xFE\xBA", false},
        {"script", "#!/bin/sh\n", false},        {"empty", "", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(R::machOMagic(row.head), row.executable) << row.name;
        // The row names double as file names, and the link made further down relies on the file
        // called fat.
        const QString path = dir.filePath(s(row.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(row.head);
        // Written data may still sit in the QFile's buffer; closing brings it to the file before
        // isBundleOrMachO opens it by path.
        file.close();
        EXPECT_EQ(R::isBundleOrMachO(path), row.executable) << row.name;
    }
    // Bundles by name, with nothing on disk; what cannot be read is no
    // executable, and a named pipe is not waited for.
    EXPECT_TRUE(R::isBundleOrMachO(s("/nowhere/Tool.app")));
    // A script counts as well when it lies inside a bundle, although its own content would not
    // pass.
    EXPECT_TRUE(R::isBundleOrMachO(s("/nowhere/Tool.app/Contents/Resources/run.sh")));
    EXPECT_FALSE(R::isBundleOrMachO(dir.filePath(s("missing"))));
    EXPECT_FALSE(R::isBundleOrMachO(dir.path()));
    EXPECT_FALSE(R::isBundleOrMachO(s("")));
    const QString fifo = dir.filePath(s("pipe"));
    // Opening a pipe for reading normally waits until someone opens it for writing. Nobody does
    // here, so a plain open would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(R::isBundleOrMachO(fifo));
    // A link to an executable is read through.
    ASSERT_TRUE(QFile::link(dir.filePath(s("fat")), dir.filePath(s("link"))));
    EXPECT_TRUE(R::isBundleOrMachO(dir.filePath(s("link"))));

    // No file is left open.
    const auto openFiles = [] { return QDir(s("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size(); };
    const qsizetype before = openFiles();
    for (int i = 0; i < 200; ++i) {
        (void)R::isBundleOrMachO(dir.filePath(s("fat")));
        (void)R::isBundleOrMachO(dir.filePath(s("script")));
    }
    EXPECT_LT(openFiles() - before, 100);
}

TEST(StartupRulesSigning, TargetIsTheProgramOrItsScript)
{
    using Target = R::SigningTarget;
    const QSet<QString> executables{s("/opt/bin/tool"), s("/Applications/Tool.app/Contents/MacOS/tool")};
    const auto test = [&](const QString& path) { return executables.contains(path); };
    // An interpreter is known by the last part of its path. Its own path at the head of the
    // arguments is passed over, and the first absolute argument after that decides: /opt/x.py is
    // no executable, so the row gives Script though /opt/bin/tool follows. In the sh row the
    // command line is one argument and matches no executable. For other programs the test has no
    // say: /usr/local/bin/daemon is not in the set and is still the target. A path inside a bundle
    // becomes the bundle.
    const struct {
        const char* name;
        QString program;
        QStringList arguments;
        Target target;
    } table[] = {
        {"blanks", s(" \t\n"), {}, {Target::Unreadable{}}},
        {"empty", s(""), {s("/opt/bin/tool")}, {Target::Unreadable{}}},
        {"a script for zsh", s("/bin/zsh"), {s("/bin/zsh"), s("/Users/u/run.sh")}, {Target::Script{}}},
        {"a command line for sh", s("/bin/sh"), {s("/bin/sh"), s("-c"), s("/opt/bin/tool --now")}, {Target::Script{}}},
        {"arch runs a bundle's program", s("/usr/bin/arch"),
         {s("/usr/bin/arch"), s("-x86_64"), s("/Applications/Tool.app/Contents/MacOS/tool")},
         {Target::Path{s("/Applications/Tool.app")}}},
        {"env skips relative and trims", s("/usr/bin/env"), {s("/usr/bin/env"), s("relative"), s(" /opt/bin/tool\n")},
         {Target::Path{s("/opt/bin/tool")}}},
        {"the first absolute argument decides", s("/usr/bin/python3"), {s("/opt/x.py"), s("/opt/bin/tool")},
         {Target::Script{}}},
        {"an interpreter without arguments", s("/usr/bin/perl"), {}, {Target::Script{}}},
        {"an interpreter by bare name", s("ruby"), {s("ruby"), s("/opt/bin/tool")}, {Target::Path{s("/opt/bin/tool")}}},
        {"a program in a bundle", s(" /Applications/Tool.app/Contents/MacOS/tool\n"), {},
         {Target::Path{s("/Applications/Tool.app")}}},
        {"a plain program, whatever it is", s("/usr/local/bin/daemon"), {}, {Target::Path{s("/usr/local/bin/daemon")}}},
        {"a name close to an interpreter's", s("/usr/bin/bash5"), {s("/opt/x.sh")},
         {Target::Path{s("/usr/bin/bash5")}}},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::signingTarget(row.program, row.arguments, test), row.target) << row.name;
    // Adding or dropping an interpreter has to change this number too, as the list decides which
    // programs are looked through to their arguments.
    EXPECT_EQ(R::interpreterNames().size(), 16);
}

TEST(StartupRulesWording, EveryStateHasItsText)
{
    // The number in brackets is the one Running holds, and 0 gets no wording of its own. The
    // journal tests carry Running (412) and Loaded as an entry's previous state, so a changed text
    // would no longer match such entries.
    const struct {
        RowState state;
        const char* text;
    } table[] = {
        {{RowState::Running{412}}, "Running (412)"},
        {{RowState::Running{0}}, "Running (0)"},
        {{RowState::Loaded{}}, "Loaded"},
        {{RowState::NotLoaded{}}, "Not loaded"},
        {{RowState::DisabledByYou{}}, "Disabled by you in Larkspan"},
        {{RowState::TurnedOffInSettings{}}, "Turned off in System Settings"},
        {{RowState::Broken{}}, "Broken"},
        {{RowState::Orphaned{}}, "Orphaned"},
        {{RowState::TurnedBackOn{}}, "Turned back on"},
    };
    for (const auto& row : table)
        EXPECT_EQ(R::stateText(row.state), s(row.text));
    EXPECT_EQ((RowState{RowState::Running{1}}), (RowState{RowState::Running{1}}));
    EXPECT_NE((RowState{RowState::Running{1}}), (RowState{RowState::Running{2}}));
}
