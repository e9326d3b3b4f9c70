#pragma once

#include "DuplicatesStoreTestSupport.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// What the tests of the move, its put-backs and its undo share: real copies
// in a support folder of the test's own, and a store over them.
namespace DuplicatesMoveFixture {

using namespace DuplicatesStoreTestSupport;

inline const QByteArray kPhoto(300'000, 'p');

// Real copies in a support folder of the test's own (where the re-check's
// gate lets it read), the real re-check, Trash and history; the toast's
// clock is the test's.
struct MoveScene {
    SupportFolder support;
    DuplicatesStore::Functions f;
    std::unique_ptr<DuplicatesStore> store;
    int clockStarts = 0;
    bool clockRuns = false;
    QList<QString> didMove; // the toast when onDidMove ran

    QString copy(const char* relative, const QByteArray& content = kPhoto)
    {
        const QString path = support / relative;
        put(path, content);
        return path;
    }
    void start(const QList<DuplicateGroup>& groups)
    {
        f.toastClock = [this](bool counting) {
            clockStarts += counting ? 1 : 0;
            clockRuns = counting;
        };
        store = std::make_unique<DuplicatesStore>(support.path(), f);
        store->onDidMove = [this] {
            didMove << store->toast().value_or(QStringLiteral("none"));
            return QtFuture::makeReadyFuture();
        };
        DuplicateScan::Report report;
        report.groups = groups;
        store->apply(report);
    }
    void tickAndMove(const QStringList& paths)
    {
        for (const QString& path : paths)
            store->toggle(path);
        store->requestMove();
        ASSERT_TRUE(TestEnvironment::waitUntil([this] { return store->sheet().has_value(); }));
        waitFor(store->confirmChoice(DuplicatesConfirmKey::confirmMove));
        EXPECT_FALSE(store->isMoving());
    }
    QList<SystemJunkHistoryEntry> history() const
    {
        const auto entries = SystemJunkHistory::read(DuplicatesStore::historyFile(support.path()));
        return entries ? *entries : QList<SystemJunkHistoryEntry>{};
    }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            store->tickToast();
    }
};

} // namespace DuplicatesMoveFixture
