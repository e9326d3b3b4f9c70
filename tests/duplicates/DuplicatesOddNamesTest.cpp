// Copies carried by their path's bytes from the scan to the Trash and back:
// names with a line feed, decomposed accents, bytes that are not UTF-8.
#include "DuplicatesMoveFixture.h"

#include "duplicates/rules/DuplicatesCopy.h"
#include "support/OddNameTree.h"

#include <QScopeGuard>
#include <QSet>

#include <dirent.h>
#include <unistd.h>

namespace {

using namespace DuplicatesMoveFixture;

// Copies as the scanner holds them (their folder's bytes and their names'):
// a name with a line feed and one with a decomposed accent are re-checked,
// moved and put back by those bytes.
TEST(DuplicatesOddNames, CopiesTheScannerFoundMoveByTheirBytes)
{
    MoveScene scene;
    const QString a = scene.copy("scanned/line\nfeed.jpg"), b = scene.copy("scanned/cafe\xcc\x81.jpg"),
                  c = scene.copy("scanned/keep.jpg");
    DuplicateScan::Request request;
    request.roots = {scene.support / "scanned"};
    request.home = TestEnvironment::home();
    request.gate = DuplicateScan::Gate::test(scene.support.path());
    request.minimumBytesOverride = 1;
    const auto report = DuplicateScan::scan(request);
    ASSERT_TRUE(report.hasValue());
    ASSERT_EQ(report->groups.size(), 1);
    ASSERT_EQ(report->groups[0].members.size(), 3);
    scene.start(report->groups);

    scene.tickAndMove({a, b});
    EXPECT_FALSE(QFile::exists(a));
    EXPECT_FALSE(QFile::exists(b));
    EXPECT_EQ(readAll(c), kPhoto);
    EXPECT_EQ(scene.store->outcome(), (DuplicatesOutcome{600'000, 2, 1, std::nullopt}));
    ASSERT_EQ(scene.store->undoItems().size(), 2);
    QStringList moved;
    for (const DuplicatesStore::UndoItem& item : scene.store->undoItems()) {
        moved << item.copy.path.text();
        EXPECT_EQ(readAll(QFile::decodeName(item.trashed)), kPhoto);
    }
    moved.sort();
    EXPECT_EQ(moved, (QStringList{b, a}));

    waitFor(scene.store->undo());
    EXPECT_EQ(readAll(a), kPhoto);
    EXPECT_EQ(readAll(b), kPhoto);
}

// A copy is carried by its path's bytes from its move to its put-back: copies
// whose names are not UTF-8 (or begin with a byte-order mark) go to the
// Trash and come back at their own bytes, by Undo and when their kept copy
// went as they moved; no file appears under the text shown for them.
TEST(DuplicatesOddNames, CopiesWhoseNamesAreNotUtf8ComeBackAtTheirOwnBytes)
{
    // The names in the folder, by their bytes.
    const auto namesIn = [](const QByteArray& folder) {
        QSet<QByteArray> names;
        DIR* dir = ::opendir(folder.constData());
        EXPECT_NE(dir, nullptr) << folder.toStdString();
        if (!dir)
            return names;
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.insert(name);
        }
        ::closedir(dir);
        return names;
    };
    {
        SCOPED_TRACE("Undo");
        MoveScene scene;
        ASSERT_TRUE(QDir().mkpath(scene.support / "odd"));
        const QByteArray folder = QFile::encodeName(scene.support / "odd") + '/';
        // Every odd name, less those shown as an earlier one is: the store
        // tells copies apart by what it shows.
        QList<QByteArray> natives;
        QSet<QString> shown;
        QSet<QByteArray> names;
        for (const QByteArray& name : OddNameTree::names()) {
            const QByteArray native = folder + name;
            const QString text = DuplicatePath::fromNative(native).text();
            if (shown.contains(text))
                continue;
            shown.insert(text);
            names.insert(name);
            natives << native;
        }
        ASSERT_GE(natives.size(), 6);
        QList<QByteArray> landings;
        // Names that are not UTF-8 go by their bytes, wherever the test ends.
        const auto removeOdd = qScopeGuard([&] {
            for (const QByteArray& native : natives + landings)
                ::unlink(native.constData());
        });
        DuplicateGroup group{s("g"), kPhoto.size()};
        group.members << recorded(scene.copy("keep/photo.jpg"));
        QStringList ticked;
        for (const QByteArray& native : natives) {
            putNative(native, kPhoto);
            group.members << recordedNative(native);
            ticked << group.members.last().path.text();
        }
        scene.start({group});
        scene.tickAndMove(ticked);
        EXPECT_EQ(scene.store->banner(), QString());
        ASSERT_EQ(scene.store->undoItems().size(), natives.size());
        for (const DuplicatesStore::UndoItem& item : scene.store->undoItems()) {
            landings << item.trashed;
            EXPECT_EQ(readNative(item.trashed), kPhoto) << item.trashed.toStdString();
        }
        EXPECT_TRUE(namesIn(folder).isEmpty());

        waitFor(scene.store->undo());
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::undo({.back = int(natives.size())}));
        EXPECT_EQ(namesIn(folder), names);
        for (const QByteArray& native : natives)
            EXPECT_EQ(readNative(native), kPhoto) << native.toStdString();
        for (const QByteArray& landing : landings)
            EXPECT_EQ(::access(landing.constData(), F_OK), -1) << landing.toStdString();
    }
    {
        SCOPED_TRACE("its kept copy gone as it moved");
        MoveScene scene;
        ASSERT_TRUE(QDir().mkpath(scene.support / "odd"));
        const QByteArray folder = QFile::encodeName(scene.support / "odd") + '/';
        const QByteArray native = folder + "caf\xe9.jpg";
        QByteArray landing;
        const auto removeOdd = qScopeGuard([&] {
            ::unlink(native.constData());
            if (!landing.isEmpty())
                ::unlink(landing.constData());
        });
        putNative(native, kPhoto);
        const QString kept = scene.copy("keep/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        scene.f.trasher = [&](const DuplicateFile& copy, const std::optional<FileBirth>& born) {
            const Expected<DuplicatesStore::Landed, SpaceMapTrashError> landed = standard.trasher(copy, born);
            EXPECT_TRUE(landed.hasValue());
            landing = landed ? landed->trashed : QByteArray();
            EXPECT_TRUE(QFile::remove(kept));
            return landed;
        };
        DuplicateGroup group{s("g"), kPhoto.size()};
        group.members << recorded(kept) << recordedNative(native);
        scene.start({group});
        scene.tickAndMove({group.members[1].path.text()});
        ASSERT_FALSE(landing.isEmpty());
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound());
        EXPECT_EQ(namesIn(folder), QSet<QByteArray>{"caf\xe9.jpg"});
        EXPECT_EQ(readNative(native), kPhoto);
        EXPECT_EQ(::access(landing.constData(), F_OK), -1);
        EXPECT_TRUE(scene.store->undoItems().isEmpty());
    }
}

} // namespace
