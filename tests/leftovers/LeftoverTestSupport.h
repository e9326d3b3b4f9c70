/*
 * Provides what the leftover tests share: a throwaway home folder, writers that fill it with
 * files, property lists, links and bundles, and a table that stands in for reading code
 * signatures. Tests usually derive from the base fixture, build a tree in a temporary home and
 * compare the paths that come back. The base fixture also resets process-wide state, which would
 * otherwise carry over from one test to the next.
 */
#pragma once

#include "support/TestEnvironment.h"
#include "leftovers/AppIdentity.h"
#include "leftovers/LeftoverFinder.h"
#include "leftovers/LeftoverPathGuard.h"
#include "system/probes/CodeSignature.h"
#include "system/runtime/LarkspanRuntime.h"
#include "system/probes/PropertyList.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <ostream>

#include <unistd.h>

// GoogleTest finds these printers through the namespace of the argument type. QString and
// QStringList live in the global one, so moving the functions into LeftoverTestSupport would hide
// them.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace LeftoverTestSupport {

using TestEnvironment::s;

// Missing parent folders are created first. A failed ASSERT leaves only this helper; the calling
// test is marked as failed but continues.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Plain writes: the atomic writer's flush to disk would make fixtures slow.
inline void writePlist(const QString& path, const QVariantMap& values)
{
    writeBytes(path, PropertyList::toXml(values));
}

// The target comes first, as in symlink(). It is not checked, so a dangling link can be made, but
// an existing entry at the link's own path makes the call fail.
inline void makeLink(const QString& target, const QString& link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

// A bundle with Contents/Info.plist holding the identifier and more keys.
inline void makeBundle(const QString& path, const QString& bundleID, QVariantMap more = {})
{
    // A null identifier leaves the key out altogether, which gives a bundle without an identifier.
    // An empty but non-null string is still written.
    if (!bundleID.isNull())
        more.insert(QStringLiteral("CFBundleIdentifier"), bundleID);
    writePlist(path + QStringLiteral("/Contents/Info.plist"), more);
}

// A home folder below /tmp (the protected-root rule refuses paths below /var).
class TempHome {
public:
    TempHome() : m_dir(QStringLiteral("/tmp/leftovers-home-XXXXXX")) {}
    // Links in the folder's own path are resolved, so paths built from it compare equal to
    // resolved ones.
    QString path() const { return QDir(m_dir.path()).canonicalPath(); }
    QString operator()(const char* relative) const { return path() + QLatin1Char('/') + s(relative); }

private:
    TestEnvironment::ThrowawayFolder m_dir;
};

// Answers each path from a table; unlisted paths are unsigned.
class TableSignatureReader final : public CodeSignatureReading {
public:
    QHash<QString, CodeSignature> answers;
    CodeSignature read(const QString& path) const override
    {
        return answers.value(path, CodeSignature{CodeSignature::Unsigned{}});
    }
};

inline CodeSignature signedBy(const QString& team, bool adHoc = false)
{
    CodeSignature::Signed value;
    value.teamID = team;
    value.adHoc = adHoc;
    return CodeSignature{value};
}

// Resets the switchboard and the link cache around each test.
class LeftoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The reset runs both here and in TearDown, so a test neither inherits fixture mode nor
        // passes it on, even when it stops at a failed assertion.
        LarkspanRuntime::resetForTesting();
        AppLeftovers::clearEscapeAnswers();
    }
    void TearDown() override
    {
        LarkspanRuntime::resetForTesting();
        AppLeftovers::clearEscapeAnswers();
    }
    void enterFixture(const QString& fixtureHome)
    {
        // Fixture mode is entered the way the program does it, through an argument list whose
        // first entry is the program name.
        LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), fixtureHome}, {});
    }
};

inline AppLeftovers::AppIdentity identity(const char* bundleID, const char* name = "", const QString& path = {})
{
    AppLeftovers::AppIdentity id;
    id.bundleID = s(bundleID);
    id.name = s(name);
    id.path = path;
    return id;
}

inline QStringList paths(const QList<AppLeftovers::LeftoverItem>& items)
{
    QStringList list;
    for (const auto& item : items)
        list.append(item.path);
    return list;
}

} // namespace LeftoverTestSupport

namespace LeftoverTestSupport {
inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a caller cannot tell it from a file without
    // content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace LeftoverTestSupport
