#include "bigforgotten/rules/Removal.h"

#include "bigforgotten/rules/Guard.h"
#include "diskmap/services/SpaceMapTrash.h"
#include "platform/FileNameText.h"

namespace BigForgotten {

QList<ReviewItem> Review::trashable() const
{
    QList<ReviewItem> movable;
    for (const ReviewItem& entry : items)
        if (!entry.item.storage.isCloudOnly() && !entry.item.verdict.isProtected())
            movable.append(entry);
    return movable;
}

namespace Removal {

Operations Operations::system()
{
    Operations operations;
    operations.identity = [](const QByteArray& path) { return SpaceMapIdentity::readNative(path); };
    operations.trash = [](const QByteArray& path, const SpaceMapIdentity& reviewed) -> Expected<QByteArray, QString> {
        auto landed = SpaceMapTrash::moveNative(path, reviewed, TrashRoute::userChosen);
        if (!landed)
            return unexpected(landed.error().description());
        return *landed;
    };
    operations.fileUse = [](const QByteArray& path) { return OpenFileProbe::statusNative(path); };
    return operations;
}

namespace {

PathOutcome outcomeFor(const ItemID& scanned, const ReviewedPath& reviewed, const GuardContext& context,
                       const Operations& operations, TrashReport& report)
{
    const QByteArray path = reviewed.bytes();
    switch (operations.fileUse(path)) {
    case FileUse::busy:
        return {PathOutcome::Skipped{}};
    case FileUse::unknown:
        report.mayBeInUse = true;
        break;
    case FileUse::free:
        break;
    }
    const Selectability verdict = Guard::canSelect(reviewed.path, context);
    if (const auto reason = verdict.reason())
        return {PathOutcome::Refused{*reason}};
    const std::optional<SpaceMapIdentity> now = operations.identity(path);
    if (!now)
        return {PathOutcome::Gone{}};
    // A file saved over or downloaded again under the listed name is another
    // file: the user was shown the one the scan found, with its size and date.
    if (now->device != scanned.device || now->fileID != scanned.fileID)
        return {PathOutcome::Changed{}};
    // The modification time must match exactly: a file touched a fraction of
    // a second after the review is no longer the one the user saw.
    if (!now->sameItem(reviewed.identity) || now->modified != reviewed.identity.modified)
        return {PathOutcome::Changed{}};
    auto landed = operations.trash(path, reviewed.identity);
    if (!landed)
        return {PathOutcome::Failed{landed.error()}};
    MovedPath move{reviewed.path, FileNameText::shown(*landed), path, *landed, reviewed.identity};
    report.moves.append(move);
    return {PathOutcome::Moved{move}};
}

} // namespace

TrashReport execute(const ConfirmedPlan& plan, const GuardContext& context, const Operations& operations)
{
    TrashReport report;
    for (const ReviewItem& entry : plan.items)
        for (const ReviewedPath& reviewed : entry.paths)
            report.outcomes.insert(reviewed.bytes(), outcomeFor(entry.item.id, reviewed, context, operations, report));
    return report;
}

} // namespace Removal
} // namespace BigForgotten
