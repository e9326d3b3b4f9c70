/*
 * Supplies sample values for the screen tests and two fixtures, one built on the other. The first
 * joins a store, a scanner answered by hand and a screen model: a test asks for a scan, then
 * finishScan hands in the report and waits until the store stops scanning. The second resets the
 * runtime, forces the light appearance and loads the QML screen over that same store.
 */
#pragma once

#include "DuplicatesStoreTestSupport.h"
#include "DuplicatesViewTestSupport.h"
#include "maintenance/ScreenTestSupport.h"

#include "design/AppearanceSource.h"
#include "duplicates/DuplicatesGroupRows.h"
#include "duplicates/DuplicatesScreenModel.h"
#include "duplicates/DuplicatesStore.h"
#include "duplicates/DuplicatesViewCopy.h"
#include "duplicates/scan/DuplicateScan.h"
#include "support/QmlHarness.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QQuickItem>
#include <QString>

#include <memory>
#include <optional>

// What the Duplicates screen tests share: folders, clock times and scan
// reports in one line each, and the screen's model over a store whose scans
// the test answers, bare or drawn.
namespace DuplicatesScreenTestSupport {

using namespace DuplicatesStoreTestSupport;
using namespace ScreenTestSupport;
namespace Copy = DuplicatesViewCopy;

inline DuplicatesFolder folder(const char* name, bool included = true, bool external = false, const char* volume = "",
                               bool missing = false)
{
    return DuplicatesFolder{s("/Users/ann/") + s(name), s(name), included, external, s(volume), missing};
}

inline QDateTime localAt(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 29), QTime(hour, minute), Qt::LocalTime);
}

inline DuplicateScan::Report found(QList<DuplicateGroup> groups, QList<DuplicateSkip> skips = {}, bool partial = false,
                                   qint64 listed = 42)
{
    DuplicateScan::Report report;
    report.groups = std::move(groups);
    report.skips = std::move(skips);
    report.partial = partial;
    report.listed = listed;
    return report;
}

inline QString rowText(DuplicatesGroupRows* rows, int row, DuplicatesGroupRows::Role role)
{
    return rows->data(rows->index(row), role).toString();
}

} // namespace DuplicatesScreenTestSupport

// A store over a support folder of its own, whose scans the test answers.
class DuplicatesScreenModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"Downloads", "Documents", "Desktop"})
            QDir().mkpath(support / name);
        scanner.install(functions);
        functions.toastClock = [](bool) {};
        // Reads volumeName when called, not when set up. With the starting name, a path such as
        // "/Volumes/Archive/a.bin" answers Archive, and "/Users/ann/a.bin" answers Macintosh HD.
        functions.volumeFacts = [this](const QString& path) {
            return path.contains(QLatin1String("/Volumes/"))
                       ? DuplicatesVolume{volumeName, true, false}
                       : DuplicatesVolume{TestEnvironment::s("Macintosh HD"), false, false};
        };
        restart();
    }
    // A new store with the functions as they are now.
    void restart()
    {
        // The model lets go of the old store first, because the assignment below destroys it.
        model.setStore(nullptr);
        store = std::make_unique<DuplicatesStore>(support.path(), functions);
        model.setStore(store.get());
    }
    // Needs a scan already asked: the report goes to the scanner's latest one.
    void finishScan(const DuplicateScan::Report& report) { scanner.answer(*store, report); }
    // With the default content, two calls write the same 300,000 bytes, so the files are
    // duplicates of each other.
    QString copyOf(const char* relative, const QByteArray& content = QByteArray(300'000, 'p'))
    {
        const QString path = support / relative;
        DuplicatesStoreTestSupport::put(path, content);
        return path;
    }

    // Declaration order matters: members are destroyed from last to first, so the model goes
    // before its store, and the store before the scanner and the folder it was built on.
    DuplicatesStoreTestSupport::SupportFolder support;
    DuplicatesStoreTestSupport::HandScanner scanner;
    QString volumeName = TestEnvironment::s("Archive");
    DuplicatesStore::Functions functions;
    std::unique_ptr<DuplicatesStore> store;
    DuplicatesScreenModel model;
};

class DuplicatesViewTest : public DuplicatesScreenModelTest, protected DuplicatesViewTestSupport::ScreenDriver {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        AppearanceSource::instance().force(Appearance::light);
        DuplicatesScreenModelTest::SetUp();
    }
    void TearDown() override
    {
        // The source is one shared instance, so a light appearance left forced would reach later
        // tests in the same process.
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }
    // The screen gets the bare store pointer, so a restart after this call would destroy the store
    // it was given.
    bool load(QmlHarness& harness) { return loadScreen(harness, store.get()); }
};
