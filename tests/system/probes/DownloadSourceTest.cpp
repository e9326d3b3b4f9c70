/*
 * Checks how the host a file was downloaded from is worked out. The first tests are plain text
 * work: one address to its host, Punycode labels to Unicode, and a property list to its first
 * usable address. Then real files get extended attributes, and the lookup must prefer the property
 * list, go on to the origin record, and use the referrer where the origin yields no host. These
 * tests skip themselves where the temporary folder cannot store such attributes. The last test
 * covers hosts that are kept by path between calls, written by noteSpotlight and read by
 * spotlightHost.
 */
#include "system/probes/DownloadSource.h"
#include "system/probes/Punycode.h"

#include "platform/ExtendedAttributes.h"

#include "system/CraftedPropertyLists.h"
#include "ProbeFiles.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <utility>
#include "support/TestEnvironment.h"

namespace {

// A null pointer becomes nullopt, while an empty string would become a present but empty QString.
// The tables can thus tell "no host" from "empty host".
std::optional<QString> text(const char* utf8)
{
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

// The items go in as they are, so a caller has to escape markup characters in them.
QByteArray xmlArray(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><array>"
           + items + "</array></plist>\n";
}

// A binary list can hold U+0000 inside a string, which XML cannot express. The damaged lists are
// therefore built this way.
QByteArray binaryArray(const QStringList& entries)
{
    return CraftedPropertyLists::stringArray(entries);
}

// Writes an attribute the way the desktop's tools do, through the system call.
void setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    // The call acts on a link itself and not on its target, and flags of 0 let it create or
    // replace the attribute. A failed ASSERT leaves only this helper: the calling test goes on,
    // and its later checks may fail as well.
    ASSERT_EQ(::lsetxattr(QFile::encodeName(path).constData(), name, value.constData(),
                          static_cast<size_t>(value.size()), 0),
              0)
        << name;
}

// Only http and https addresses give a host, in any letter case and with white space around them.
// The host comes back in lower case and without its final dot. A space inside it, an empty host or
// a missing scheme gives none.
TEST(DownloadSourceTest, HostOfOneAddress)
{
    struct Case {
        const char* address;
        const char* host; // nullptr: none
    };
    const QByteArray longLabel(63, 'a');
    // Three labels of 63 characters, three dots and 61 more characters make 3 * 63 + 3 + 61 = 253,
    // the longest host the table accepts.
    const QByteArray host253 = longLabel + '.' + longLabel + '.' + longLabel + '.' + QByteArray(61, 'b');
    // The table below keeps bare pointers from constData(), so these arrays must stay alive and
    // unchanged until the loop is done.
    const QByteArray url253 = "https://" + host253 + "/";
    // The extra "c" makes the last label 62 long, which is still within 63. The total of 254 alone
    // is what rules this host out.
    const QByteArray url254 = "https://" + host253 + "c/";
    const Case cases[] = {
        {"https://User:pw@WWW.Example.COM:8443/path/file.dmg?q=1#top", "www.example.com"},
        {"  http://example.org\n", "example.org"},
        {"HTTPS://example.org", "example.org"},
        {"https://example.org?x=1", "example.org"},
        {"https://example.org#part", "example.org"},
        {"https://a@b@example.org/", "example.org"},
        {"https://downloads.example.org./file", "downloads.example.org"},
        {"https://example.org:/file", "example.org:"},
        {"https://example.org:80a/", "example.org:80a"},
        {"https://example.org:\u0668\u0660/", "example.org"},
        {"https://[fe80::1%25en0]:443/file", "fe80::1"},
        {"https://[2001:db8::7]/", "2001:db8::7"},
        {"https://[fe80::1/", nullptr},
        {"https://xn--mnchen-3ya.de/", "m\u00fcnchen.de"},
        {"https://XN--MNCHEN-3YA.DE/", "m\u00fcnchen.de"},
        {"https://xn--mnchen-3.de/", "xn--mnchen-3.de"},
        {url253.constData(), host253.constData()},
        {url254.constData(), nullptr},
        {"https://exa mple.org/", nullptr},
        {"https:///file", nullptr},
        {"https://user@/file", nullptr},
        {"ftp://example.org/file", nullptr},
        {"file:///Users/jo/file.dmg", nullptr},
        {"example.org/file", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadSource::parsedHost(QString::fromUtf8(c.address)), text(c.host)) << c.address;
}

TEST(DownloadSourceTest, PunycodeLabels)
{
    struct Case {
        const char* encoded;
        const char* decoded; // nullptr: fails
    };
    // "mnchen-3ya" worked through: the digits 3, y, a are worth 29, 24 and 0, with weights 1, 35
    // and 1225, so the number is 29 + 24 * 35 = 869. The result will have 7 characters: 869 / 7 =
    // 124 gives the code point 128 + 124 = 252, which is "ü", and the remainder 1 is its place,
    // right after the "m". For "tda" the sum is 19 + 3 * 35 = 124, with one place to fill, so the
    // same "ü" stands alone.
    const Case cases[] = {
        {"mnchen-3ya", "m\u00fcnchen"},
        {"bcher-kva", "b\u00fccher"},
        {"Bahnhof-Mnchen-osb", "Bahnhof-M\u00fcnchen"}, // only the last "-" separates
        {"3B-ww4c5e180e575a65lsy2b", "3\u5e74B\u7d44\u91d1\u516b\u5148\u751f"},
        {"tda", "\u00fc"},  // no basic part
        {"-tda", "\u00fc"}, // a leading separator is skipped
        {"mnchen-3", nullptr},   // ends inside a number
        {"mnchen-3y!", nullptr}, // not a digit
        {"\u00fc-tda", nullptr}, // basic part not ASCII
        {"99999999999999999999999999", nullptr}, // overflow / beyond Unicode
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Punycode::decode(QString::fromUtf8(c.encoded)), text(c.decoded)) << c.encoded;

    // The host is decoded label by label. The prefix is recognised in either letter case, labels
    // without it pass through, and the empty label between two dots is kept.
    EXPECT_EQ(Punycode::decodeHost(QStringLiteral("www.xn--bcher-kva..XN--MNCHEN-3YA.de")),
              QString::fromUtf8("www.b\u00fccher..m\u00fcnchen.de"));
    // A label that cannot be decoded keeps its written form, prefix included, and the labels
    // around it are not affected.
    EXPECT_EQ(Punycode::decodeHost(QStringLiteral("xn--.xn--mnchen-3.de")),
              QStringLiteral("xn--.xn--mnchen-3.de"));
}

TEST(DownloadSourceTest, FirstUsableAddressOfTheList)
{
    // The ftp address and the number are passed over without spoiling the list. The third entry
    // gives the host, and the fourth, though usable, has no say.
    EXPECT_EQ(DownloadSource::host(xmlArray("<string>ftp://mirror.example.net/a.dmg</string>"
                                            "<integer>7</integer>"
                                            "<string>https://Example.com/a.dmg</string>"
                                            "<string>https://second.example.com/</string>")),
              QStringLiteral("example.com"));
    EXPECT_EQ(DownloadSource::host(binaryArray({QStringLiteral("data:,x"),
                                                QStringLiteral("http://bin.example.org/x")})),
              QStringLiteral("bin.example.org"));
    // No usable entry, an empty list, bytes that do not parse and no bytes at all end the same
    // way, without a host.
    EXPECT_EQ(DownloadSource::host(xmlArray("<string>ftp://example.net/</string>")), std::nullopt);
    EXPECT_EQ(DownloadSource::host(xmlArray("")), std::nullopt);
    EXPECT_EQ(DownloadSource::host(QByteArray("not a property list")), std::nullopt);
    EXPECT_EQ(DownloadSource::host(QByteArray()), std::nullopt);
    // The address in here is usable, but the root is a dictionary and not an array, so it is not
    // searched.
    EXPECT_EQ(DownloadSource::host("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"
                                   "<string>https://example.com/</string></dict></plist>"),
              std::nullopt);
    // A string holding U+0000 makes the whole list damaged, never an abort.
    EXPECT_EQ(DownloadSource::host(binaryArray({QStringLiteral("https://a.example.com/") + QChar(0),
                                                QStringLiteral("https://b.example.com/")})),
              std::nullopt);
}

// Temporary folders on file systems without user attributes cannot hold the fixtures.
bool supportsUserAttributes(const TestEnvironment::ThrowawayFolder& dir)
{
    const QByteArray path = QFile::encodeName(dir.path());
    // A real write is tried and then undone. Only ENOTSUP counts as missing support: after another
    // error the test still runs and shows the failure instead of skipping over it.
    if (::lsetxattr(path.constData(), "user.test.probe", "1", 1, 0) != 0)
        return errno != ENOTSUP;
    ::lremovexattr(path.constData(), "user.test.probe");
    return true;
}

TEST(DownloadSourceTest, AttributesOfRealFiles)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    if (!supportsUserAttributes(dir))
        GTEST_SKIP() << "the temporary folder's file system has no user attributes";

    const QString whereFroms = makeProbeFile(dir, QStringLiteral("whereFroms.dmg"));
    setAttribute(whereFroms, DownloadSource::whereFromsAttribute,
                 binaryArray({QStringLiteral("https://cdn.Example.com/x.dmg"),
                              QStringLiteral("https://example.com/download")}));
    // The property list wins over the desktop's own record.
    setAttribute(whereFroms, DownloadSource::originAttribute, "https://other.example.org/");

    const QString desktop = makeProbeFile(dir, QStringLiteral("desktop.zip"));
    setAttribute(desktop, DownloadSource::originAttribute, "https://files.example.org/desktop.zip");

    // A page-generated download: the origin has no host, the referrer has.
    const QString generated = makeProbeFile(dir, QStringLiteral("generated.pdf"));
    // The text has 16 characters and the added zero byte makes 17, like a string stored with its
    // terminator. The address begins with "blob:", not with http or https, so it yields no host
    // although a web address is inside it.
    setAttribute(generated, DownloadSource::originAttribute, QByteArray("blob:https://x/1", 16) + '\0');
    setAttribute(generated, DownloadSource::referrerAttribute, "https://app.example.io/export");

    const QString broken = makeProbeFile(dir, QStringLiteral("broken.pkg"));
    // The list breaks off in the middle and the file has no second attribute to turn to, so it
    // must be absent from the result.
    setAttribute(broken, DownloadSource::whereFromsAttribute, "<plist><array><string>");

    // Crafted: a NUL inside an address, which the library's getters abort on.
    const QString crafted = makeProbeFile(dir, QStringLiteral("crafted.dmg"));
    setAttribute(crafted, DownloadSource::whereFromsAttribute,
                 binaryArray({QStringLiteral("https://evil.example.com/") + QChar(0) + QStringLiteral("x")}));

    const QString plain = makeProbeFile(dir, QStringLiteral("plain.txt"));

    // A link is examined itself: the target's attribute is not read through it.
    const QString link = dir.filePath(QStringLiteral("link.zip"));
    ASSERT_TRUE(QFile::link(desktop, link));

    EXPECT_EQ(DownloadSource::attributeData(plain), std::nullopt);
    EXPECT_EQ(DownloadSource::attributeData(link), std::nullopt);
    EXPECT_EQ(DownloadSource::attributeData(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    // This has to be an ASSERT, because the next statement dereferences the optional.
    ASSERT_TRUE(DownloadSource::attributeData(desktop));
    // The attribute holds a bare address instead of a property list, and the two calls together
    // must still arrive at its host.
    EXPECT_EQ(DownloadSource::host(*DownloadSource::attributeData(desktop)),
              QStringLiteral("files.example.org"));

    // Files without a host are left out of the map, not entered with an empty value: of the eight
    // paths asked about, three remain.
    const QHash<QString, QString> expected{
        {whereFroms, QStringLiteral("cdn.example.com")},
        {desktop, QStringLiteral("files.example.org")},
        {generated, QStringLiteral("app.example.io")},
    };
    EXPECT_EQ(DownloadSource::hosts({whereFroms, desktop, generated, broken, crafted, plain, link,
                                     dir.filePath(QStringLiteral("missing"))}),
              expected);
}

TEST(DownloadSourceTest, AttributeSizeLimits)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    if (!supportsUserAttributes(dir))
        GTEST_SKIP() << "the temporary folder's file system has no user attributes";
    const QString path = makeProbeFile(dir, QStringLiteral("file"));
    // The value is 100 bytes long. A limit of 100 still reads it and 99 gives nothing: the limit
    // is inclusive, and a longer value is refused as a whole, not cut short.
    const QByteArray value(100, 'x');
    setAttribute(path, "user.test.value", value);
    setAttribute(path, "user.test.empty", QByteArray());

    EXPECT_EQ(ExtendedAttributes::read(path, "user.test.value", 100), value);
    EXPECT_EQ(ExtendedAttributes::read(path, "user.test.value", 99), std::nullopt);
    // A present but empty attribute gives the same answer as an absent one.
    EXPECT_EQ(ExtendedAttributes::read(path, "user.test.empty", 100), std::nullopt);
    EXPECT_EQ(ExtendedAttributes::read(path, "user.test.absent", 100), std::nullopt);
}

// The attribute names are listed before any is read: whatever the list holds,
// the host is the one reading each attribute gives.
TEST(DownloadSourceTest, ListedAttributesGiveTheSameHosts)
{
    TestEnvironment::ThrowawayFolder dir;
    ASSERT_TRUE(dir.isValid());
    if (!supportsUserAttributes(dir))
        GTEST_SKIP() << "the temporary folder's file system has no user attributes";

    // One byte more than the reader accepts, so the value must be treated as if it were not there.
    const QByteArray overCap(DownloadSource::maxAttributeBytes + 1, 'x');
    QList<QByteArray> padding; // more names than one small listing holds
    // A name has 13 + 60 characters and one or two digits. With the zero byte that ends each name
    // in a listing, this comes to 10 * 75 + 20 * 76 = 2270 bytes.
    for (int i = 0; i < 30; ++i)
        padding.append(QByteArray("user.padding.") + QByteArray(60, 'p') + QByteArray::number(i));
    struct Case {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> attributes;
        std::optional<QString> host;
    };
    const QByteArray origin = DownloadSource::originAttribute;
    const QByteArray referrer = DownloadSource::referrerAttribute;
    const QByteArray whereFroms = DownloadSource::whereFromsAttribute;
    QList<std::pair<QByteArray, QByteArray>> padded;
    for (const QByteArray& name : padding)
        padded.append({name, "1"});
    // The one name that matters is stored after the thirty others, so a listing that was cut short
    // could lose it.
    padded.append({origin, "https://padded.example.org/f"});
    // A list over the cap or empty does not end the search: the origin or referrer is still asked.
    // An address under an unrelated name, as in "others only", is not looked at.
    const QList<Case> cases{
        {"none", {}, std::nullopt},
        {"others only", {{"user.other", "https://other.example.org/"}}, std::nullopt},
        {"origin only", {{origin, "https://origin.example.org/f"}}, QStringLiteral("origin.example.org")},
        {"referrer only", {{referrer, "https://referrer.example.org/"}}, QStringLiteral("referrer.example.org")},
        {"where-froms over the cap, origin", {{whereFroms, overCap}, {origin, "https://fallback.example.org/"}},
         QStringLiteral("fallback.example.org")},
        {"where-froms over the cap only", {{whereFroms, overCap}}, std::nullopt},
        {"where-froms empty, referrer", {{whereFroms, QByteArray()}, {referrer, "https://r.example.org/"}},
         QStringLiteral("r.example.org")},
        {"many names", padded, QStringLiteral("padded.example.org")},
    };
    for (const Case& c : cases) {
        const QString path = makeProbeFile(dir, QString::fromUtf8(c.name));
        const QByteArray native = QFile::encodeName(path);
        bool stored = true;
        // Once a write has failed, the && keeps further ones from being made, so errno still
        // belongs to that first failure when it is checked below.
        for (const auto& [name, value] : c.attributes) {
            // The kernel takes no value over the cap today (E2BIG): the case
            // holds for a system that would.
            stored = stored && ::lsetxattr(native.constData(), name.constData(), value.constData(),
                                           static_cast<size_t>(value.size()), 0) == 0;
        }
        if (!stored) {
            // These errors mean that the value or the set of attributes is too large to store
            // here, and the case is passed over. Another errno fails the test.
            EXPECT_TRUE(errno == E2BIG || errno == ENOSPC || errno == ERANGE) << c.name << ": " << errno;
            continue;
        }
        // The same file is asked for twice, by its encoded path and by its QString path. hosts()
        // leaves out a file without a host, so value() returns an empty string there, which is
        // what value_or() supplies for comparison.
        EXPECT_EQ(DownloadSource::nativeHost(QFile::encodeName(path)), c.host) << c.name;
        EXPECT_EQ(DownloadSource::hosts({path}).value(path), c.host.value_or(QString())) << c.name;
    }

    // This is the file of the "many names" case above, so the name here must stay the same as in
    // the table.
    const QByteArray many = QFile::encodeName(dir.filePath(QStringLiteral("many names")));
    const std::optional<QList<QByteArray>> names = ExtendedAttributes::namesNative(many);
    ASSERT_TRUE(names);
    // The 30 padding names and the origin make 31.
    EXPECT_EQ(names->size(), padding.size() + 1);
    for (const QByteArray& name : padding)
        EXPECT_TRUE(names->contains(name)) << name.constData();
    EXPECT_EQ(ExtendedAttributes::namesNative(QFile::encodeName(dir.filePath(QStringLiteral("missing")))),
              std::nullopt);

    // A link is examined itself, never its target.
    const QString link = dir.filePath(QStringLiteral("link"));
    // The target is the "origin only" file of the table, which does have a host. An answer for the
    // link would mean that it had been followed.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("origin only")), link));
    EXPECT_EQ(DownloadSource::nativeHost(QFile::encodeName(link)), std::nullopt);

    // A name that is no valid text is read by its own bytes.
    const QByteArray odd = QFile::encodeName(dir.path()) + "/odd-\xff.zip";
    // The byte 0xff is not valid UTF-8 and would not survive a trip through QString, so the file
    // is made with the system call. O_EXCL makes the call fail if the name is already taken.
    const int fd = ::open(odd.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The address is 24 bytes long, counted without the terminating zero.
    EXPECT_EQ(::lsetxattr(odd.constData(), DownloadSource::originAttribute, "https://odd.example.org/", 24, 0), 0);
    EXPECT_EQ(DownloadSource::nativeHost(odd), QStringLiteral("odd.example.org"));
    // The folder's removal goes by decoded names, which miss this one.
    ::unlink(odd.constData());
}

TEST(DownloadSourceTest, SpotlightHostCache)
{
    // Neither path is created by the test: they serve as keys for the remembered hosts.
    const QString first = QStringLiteral("/Users/jo/Downloads/first.dmg");
    const QString second = QStringLiteral("/Users/jo/Downloads/second.dmg");

    // The value may be a list of mixed variants or, as in the second call, a QStringList. The
    // number and the ftp address are passed over, as in a property list.
    DownloadSource::noteSpotlight(QVariantList{7, QStringLiteral("ftp://x.example/"),
                                               QStringLiteral("https://A.example.com/f")},
                                  first);
    DownloadSource::noteSpotlight(QStringList{QStringLiteral("https://b.example.com/")}, second);
    EXPECT_EQ(DownloadSource::spotlightHost(first), QStringLiteral("a.example.com"));
    EXPECT_EQ(DownloadSource::spotlightHost(second), QStringLiteral("b.example.com"));

    // A value without a usable address forgets that path's host only.
    DownloadSource::noteSpotlight(QVariant(QStringLiteral("https://lone.example.com/")), first);
    // The lone string holds a good address but is not a list, so it does not count. The host noted
    // earlier goes too, instead of staying behind as an outdated answer.
    EXPECT_EQ(DownloadSource::spotlightHost(first), std::nullopt);
    EXPECT_EQ(DownloadSource::spotlightHost(second), QStringLiteral("b.example.com"));
    // An invalid QVariant also removes the entry. Both paths are now forgotten, and no later test
    // in this process finds them.
    DownloadSource::noteSpotlight(QVariant(), second);
    EXPECT_EQ(DownloadSource::spotlightHost(second), std::nullopt);
}

} // namespace
