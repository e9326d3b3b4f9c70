// The move's own put-back: a copy whose kept copies went as it moved comes
// back from the Trash, while it is still the file moved and its place is free.
#include "DuplicatesMoveFixture.h"

#include "duplicates/rules/DuplicatesCopy.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using namespace DuplicatesMoveFixture;

// The kept copies are looked at again once each ticked copy has moved: when
// none is left (deleted between the look before and the move, or just after
// it), the copy just moved comes back from the Trash, and the move says its
// group's kept copy can't be found. While one kept copy is left, the moved
// copy stays in the Trash.
TEST(DuplicatesPutBack, ACopyWhoseKeptCopyWentAsItMovedComesBack)
{
    enum class When { betweenTheLookAndTheMove, rightAfterTheMove };
    struct Case {
        const char* name;
        When when;
        int copies;     // of the group; the first is kept, the rest ticked
        int keptCopies; // of those, kept (the last of them is deleted)
        int movedBeforeTheLoss; // ticked copies that moved before the kept one went
    };
    const QList<Case> cases{
        {"the only kept copy, between the look and the move", When::betweenTheLookAndTheMove, 2, 1, 0},
        {"the only kept copy, right after the move", When::rightAfterTheMove, 2, 1, 0},
        {"the only kept copy, after the second of two ticked copies moved", When::rightAfterTheMove, 3, 1, 1},
        {"one of two kept copies, right after the move", When::rightAfterTheMove, 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        QStringList paths;
        for (int i = 0; i < c.copies; ++i)
            paths << scene.copy(QByteArray("c" + QByteArray::number(i) + "/photo.jpg").constData());
        const QStringList kept = paths.mid(0, c.keptCopies), ticked = paths.mid(c.keptCopies);
        const QString lost = kept.last();
        // The real Trash move and look, with the kept copy deleted at the moment of the case.
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        int moves = 0;
        QStringList landings;
        scene.f.keptHolds = [&](const DuplicateFile& copy, const std::optional<FileBirth>& born) {
            const bool holds = standard.keptHolds(copy, born);
            if (c.when == When::betweenTheLookAndTheMove && copy.path == lost && moves == c.movedBeforeTheLoss
                && QFileInfo::exists(lost)) {
                EXPECT_TRUE(QFile::remove(lost));
            }
            return holds;
        };
        scene.f.trasher = [&](const DuplicateFile& copy, const std::optional<FileBirth>& born) {
            const Expected<DuplicatesStore::Landed, SpaceMapTrashError> landed = standard.trasher(copy, born);
            EXPECT_TRUE(landed.hasValue()) << copy.path.text().toStdString();
            if (landed)
                landings << QFile::decodeName(landed->trashed);
            if (c.when == When::rightAfterTheMove && moves == c.movedBeforeTheLoss) {
                EXPECT_TRUE(QFile::remove(lost));
            }
            ++moves;
            return landed;
        };
        scene.start({groupOf(s("g"), paths)});
        scene.tickAndMove(ticked);
        ASSERT_EQ(moves, c.movedBeforeTheLoss + 1);
        ASSERT_EQ(landings.size(), moves);
        EXPECT_FALSE(QFileInfo::exists(lost));

        const bool keptLeft = c.keptCopies > 1;
        // What moved before the loss, and the last copy moved while a kept one is left, stay in the Trash.
        const int inTrash = c.movedBeforeTheLoss + (keptLeft ? 1 : 0);
        const QString last = ticked[c.movedBeforeTheLoss];
        EXPECT_EQ(readAll(last), keptLeft ? QByteArray() : kPhoto);
        EXPECT_EQ(QFileInfo::exists(landings.last()), keptLeft);
        for (int i = 0; i < inTrash; ++i) {
            EXPECT_FALSE(QFileInfo::exists(ticked[i]));
            EXPECT_EQ(readAll(landings[i]), kPhoto);
        }
        EXPECT_EQ(scene.store->banner(), keptLeft ? QString() : DuplicatesCopy::keptNotFound());
        EXPECT_EQ(scene.store->outcome().has_value(), keptLeft);
        EXPECT_EQ(scene.store->undoItems().size(), inTrash);
        EXPECT_EQ(scene.store->toast().has_value(), inTrash > 0);
        EXPECT_EQ(scene.history().size(), inTrash > 0 ? 1 : 0);
        if (!keptLeft) {
            EXPECT_TRUE(scene.store->ticks().contains(last)); // back in place, still ticked
        }
    }
}

// A copy whose kept copy went as it moved comes back only while the item in
// the Trash is still the file moved and nothing stands at its place; else it
// stays in the Trash (counted as moved, so the history has it and Undo can
// try again), and the move says so.
TEST(DuplicatesPutBack, ACopyThatCannotComeBackStaysInTheTrashAndIsSaid)
{
    struct Case {
        const char* name;
        std::function<void(const QString& original, const QString& landed)> spoil;
        QByteArray atTheOriginal; // empty: nothing there
        QByteArray inTheTrash;
    };
    const QByteArray other("someone else's");
    const QList<Case> cases{
        {"a new file at the copy's place",
         [&](const QString& original, const QString&) { put(original, other); }, other, kPhoto},
        {"another file in the Trash in its stead",
         [&](const QString&, const QString& landed) {
             put(landed + s(".new"), kPhoto);
             ASSERT_EQ(::rename(QFile::encodeName(landed + s(".new")).constData(), QFile::encodeName(landed).constData()), 0);
         },
         {}, kPhoto},
        {"gone from the Trash",
         [](const QString&, const QString& landed) { ASSERT_TRUE(QFile::remove(landed)); }, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveScene scene;
        const QString kept = scene.copy("a/photo.jpg"), ticked = scene.copy("b/photo.jpg");
        const DuplicatesStore::Functions standard = DuplicatesStore(scene.support.path()).functions();
        QString landing;
        std::optional<FileBirth> movedBorn;
        scene.f.trasher = [&](const DuplicateFile& copy, const std::optional<FileBirth>& born) {
            const Expected<DuplicatesStore::Landed, SpaceMapTrashError> landed = standard.trasher(copy, born);
            EXPECT_TRUE(landed.hasValue());
            landing = landed ? QFile::decodeName(landed->trashed) : QString();
            movedBorn = landed ? landed->born : std::nullopt;
            EXPECT_TRUE(QFile::remove(kept));
            c.spoil(ticked, landing);
            return landed;
        };
        const DuplicateGroup group = groupOf(s("g"), {kept, ticked});
        scene.start({group});
        scene.tickAndMove({ticked});

        EXPECT_EQ(readAll(ticked), c.atTheOriginal);
        EXPECT_EQ(readAll(landing), c.inTheTrash);
        EXPECT_EQ(scene.store->banner(), DuplicatesCopy::keptNotFound() + QLatin1Char('\n')
                                             + DuplicatesCopy::leftInTrash(s("photo.jpg")));
        EXPECT_EQ(scene.store->banner(), s("Skipped: the copy you're keeping can't be found.\n\"photo.jpg\" stayed in the "
                                           "Trash: the copy you're keeping went while it moved, and it couldn't be put back."));
        EXPECT_FALSE(scene.store->outcome().has_value());
        ASSERT_EQ(scene.store->undoItems().size(), 1);
        EXPECT_EQ(scene.store->undoItems()[0],
                  (DuplicatesStore::UndoItem{group.members[1], QFile::encodeName(landing), movedBorn}));
        EXPECT_EQ(scene.store->toast(), DuplicatesCopy::toast(300'000, 1, 1));
        ASSERT_EQ(scene.history().size(), 1);
        EXPECT_EQ(scene.history()[0].trashed, 1);
    }
}

} // namespace
