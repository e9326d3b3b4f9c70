#pragma once

#include "engine/StandInEngine.h"
#include "support/TestEnvironment.h"

#include "engine/ZiveCLI.h"
#include "leftovers/LeftoverPathGuard.h"
#include "platform/PlatformTrash.h"
#include "system/probes/PropertyList.h"
#include "system/runtime/LarkspanRuntime.h"
#include "uninstall/UninstallStore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>

#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* out)
{
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace UninstallTestSupport {

using TestEnvironment::s;

// Runs the event loop until the future has finished (the shared limit).
template <class T>
bool await(const QFuture<T>& future)
{
    return TestEnvironment::waitUntil([&] { return future.isFinished(); });
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A home folder with real bundles and Library files. Fixture mode adopts it
// as the fixture home (in the one folder where tests may move files to a
// Trash); otherwise it is the test process's own home.
class Home {
public:
    enum class Kind { fixture, testHome };

    explicit Home(Kind kind = Kind::fixture)
        : m_kind(kind), m_dir(LarkspanRuntime::unitTestFixturesFolder() + QStringLiteral("/uninstall-XXXXXX"))
    {
        LarkspanRuntime::resetForTesting();
        AppLeftovers::clearEscapeAnswers();
        if (kind == Kind::fixture) {
            path = QFileInfo(m_dir.path()).canonicalFilePath() + QStringLiteral("/home");
            QDir().mkpath(path + QStringLiteral("/.Trash"));
            LarkspanRuntime::adopt({s("larkspan"), s("--fixture-home"), path}, {});
        } else {
            path = QFileInfo(TestEnvironment::home()).canonicalFilePath();
        }
        QDir().mkpath(path + QStringLiteral("/Applications"));
        QDir().mkpath(path + QStringLiteral("/Library"));
    }
    ~Home()
    {
        // The process's home outlives the test: what the test made there goes.
        if (m_kind == Kind::testHome) {
            TestEnvironment::removeTree(QFile::encodeName((*this)("Applications")));
            TestEnvironment::removeTree(QFile::encodeName((*this)("Library")));
            TestEnvironment::removeTree(QFile::encodeName(QFileInfo(PlatformTrash::trashFolder()).path()));
        }
        LarkspanRuntime::resetForTesting();
        AppLeftovers::clearEscapeAnswers();
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    QString operator()(const QString& relative) const { return path + QLatin1Char('/') + relative; }
    QString operator()(const char* relative) const { return (*this)(s(relative)); }

    // An application bundle with its Info.plist and a program of `bytes`.
    QString app(const QString& folderName, const QString& bundleID, const QString& version = s("1.0"),
                qint64 bytes = 4096, const QVariantMap& more = {})
    {
        const QString bundle = (*this)(s("Applications/") + folderName + s(".app"));
        QVariantMap info = more;
        info.insert(s("CFBundleIdentifier"), bundleID);
        info.insert(s("CFBundleShortVersionString"), version);
        writeBytes(bundle + s("/Contents/Info.plist"), PropertyList::toXml(info));
        writeBytes(bundle + s("/Contents/MacOS/") + folderName, QByteArray(bytes, 'a'));
        return bundle;
    }

    // A file of `bytes` bytes below the home; answers its full path.
    QString file(const QString& relative, qint64 bytes = 2048)
    {
        const QString full = (*this)(relative);
        writeBytes(full, QByteArray(bytes, 'x'));
        return full;
    }
    QString file(const char* relative, qint64 bytes = 2048) { return file(s(relative), bytes); }

    // What the Trash of this home holds: the fixture's own, or the test
    // home's desktop Trash.
    QStringList trashEntries() const
    {
        const QString trash = m_kind == Kind::fixture ? (*this)(".Trash") : PlatformTrash::trashFolder();
        return QDir(trash).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    }

    QString path;

private:
    Kind m_kind;
    TestEnvironment::ThrowawayFolder m_dir;
};

// The stand-in engine as the shared runner's engine, answering from a canned
// folder of this test's own.
class Engine {
public:
    Engine()
        : executable(StandInEngine::install(m_prefix.path() + s("/prefix"))),
          fixture(m_prefix.path() + s("/fixture")),
          m_fixtureVariable("STANDIN_FIXTURE", fixture.toUtf8())
    {
        QDir().mkpath(fixture);
        ZiveCLI::shared().setOverridePath(executable);
    }
    ~Engine() { ZiveCLI::shared().setOverridePath(std::nullopt); }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void answerList(const QByteArray& json) { writeBytes(fixture + s("/uninstall-list.json"), json); }
    void answerDryRun(const QByteArray& transcript) { writeBytes(fixture + s("/uninstall-dry-run.txt"), transcript); }
    QString logPath() const { return m_prefix.path() + s("/calls.log"); }
    QStringList calls() const
    {
        QStringList lines;
        for (const QString& line : QString::fromUtf8(StandInEngine::readAll(logPath())).split(QLatin1Char('\n')))
            if (!line.isEmpty())
                lines.append(line.section(QLatin1Char('\t'), 0, 0));
        return lines;
    }

private:
    TestEnvironment::ThrowawayFolder m_prefix;

public:
    const QString executable;
    const QString fixture;

private:
    TestEnvironment::ScopedEnv m_fixtureVariable;
};

// The row whose name is `name`, or an empty row.
inline ZiveApp row(const UninstallStore& store, const QString& name)
{
    for (const ZiveApp& app : store.apps())
        if (app.name == name)
            return app;
    return {};
}

inline QStringList names(const QList<ZiveApp>& apps)
{
    QStringList list;
    for (const ZiveApp& app : apps)
        list.append(app.name);
    return list;
}

inline QStringList leftoverPaths(const UninstallStore& store)
{
    QStringList list;
    if (store.preview())
        for (const UninstallPreview::Leftover& leftover : store.preview()->leftovers)
            list.append(leftover.path);
    return list;
}

inline const UninstallPreview::Leftover* leftoverAt(const UninstallStore& store, const QString& path)
{
    if (!store.preview())
        return nullptr;
    for (const UninstallPreview::Leftover& leftover : store.preview()->leftovers)
        if (leftover.path == path)
            return &leftover;
    return nullptr;
}

// Quits that are refused never succeed, however long one waits: a short
// wait keeps tests quick without making them depend on the load.
inline UninstallStore::SystemActions quickQuits()
{
    UninstallStore::SystemActions system = UninstallStore::realActions();
    system.quitTiming = {std::chrono::milliseconds(50), std::chrono::milliseconds(10)};
    return system;
}

inline bool exists(const QString& path)
{
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}

// Editor with a cache and logs (ticked), preferences (personal: unticked), a
// launch daemon (needs an administrator), on request a user launch agent; Viewer,
// larger and without leftovers, is listed first and focused by a reload. In a
// fixture home the program lists them; in the test's own home the stand-in
// engine does, and its dry run names Editor's files.
struct RemovalScenario {
    struct Options {
        UninstallStore::AdministratorOwned owned = [](const QString&) { return false; };
        UninstallStore::SystemActions system = UninstallStore::realActions();
        Home::Kind kind = Home::Kind::fixture;
    };

    Home home;
    std::unique_ptr<Engine> engine;
    QString bundle;
    QString viewer;
    QString caches;
    QString logs;
    QString prefs;
    QString daemon;
    QString agent;
    UninstallStore store;

    explicit RemovalScenario(UninstallStore::AdministratorOwned owned = [](const QString&) { return false; },
                             UninstallStore::SystemActions system = UninstallStore::realActions())
        : RemovalScenario(Options{std::move(owned), std::move(system)})
    {
    }
    explicit RemovalScenario(Options options)
        : home(options.kind), store(std::move(options.owned), std::move(options.system))
    {
        viewer = home.app(s("Viewer"), s("com.vendor.viewer"), s("1"), 400000);
        bundle = home.app(s("Editor"), s("com.vendor.editor"), s("1"), 300000);
        home.file("Library/Caches/com.vendor.editor/a.bin", 50000);
        home.file("Library/Logs/com.vendor.editor/b.log", 20000);
        caches = home("Library/Caches/com.vendor.editor");
        logs = home("Library/Logs/com.vendor.editor");
        prefs = home.file("Library/Preferences/com.vendor.editor.plist", 100);
        daemon = home.file("Library/LaunchDaemons/com.vendor.editor.plist", 100);
        agent = home("Library/LaunchAgents/com.vendor.editor.plist");
        if (options.kind == Home::Kind::fixture)
            return;
        engine = std::make_unique<Engine>();
        const QString row = s(R"({"name": "%1", "bundle_id": "%2", "source": "App", "path": "%3", "size": "%4"})");
        engine->answerList("[" + row.arg(s("Viewer"), s("com.vendor.viewer"), viewer, s("400 KB")).toUtf8() + ",\n"
                           + row.arg(s("Editor"), s("com.vendor.editor"), bundle, s("300 KB")).toUtf8() + "]\n");
        engine->answerDryRun("Files to be removed:\n"
                             "  ~/Applications/@NAME@.app  300 KB\n"
                             "  ~/Library/Caches/com.vendor.editor  48 KB\n"
                             "  ~/Library/Logs/com.vendor.editor  20 KB\n"
                             "  ~/Library/Preferences/com.vendor.editor.plist  4 KB\n"
                             "  ~/Library/LaunchDaemons/com.vendor.editor.plist  4 KB\n");
    }

    // A user launch agent of Editor, with or without its label.
    void addAgent(bool labelled = true)
    {
        QVariantMap values;
        if (labelled)
            values.insert(s("Label"), s("com.vendor.editor.agent"));
        UninstallTestSupport::writeBytes(agent, PropertyList::toXml(values));
    }

    // Lists (Viewer focused, Editor not reviewed), then reviews Editor.
    void load(bool review = true)
    {
        ASSERT_TRUE(await(store.reload()));
        if (review) {
            ASSERT_TRUE(await(store.focus(editor())));
        }
        ASSERT_EQ(store.isReviewed(editor()), review);
    }
    ZiveApp editor() const { return row(store, s("Editor")); }
    QFuture<void> remove()
    {
        store.setSelection({editor().id()});
        return store.removeSelected();
    }
    QString result() const { return store.lastResult().value_or(QString()); }
    // The result's detail lines (after the count lines).
    QStringList details() const
    {
        QStringList all = result().split(QLatin1Char('\n'));
        return all.mid(all.size() > 1 && all.at(1).endsWith(s(" skipped.")) ? 2 : 1);
    }
};

} // namespace UninstallTestSupport
