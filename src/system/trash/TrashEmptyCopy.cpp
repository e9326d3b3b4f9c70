/*
 * Builds the wording of the Empty Trash flow from the counts and byte amounts a caller passes in,
 * and holds no state. Item counts go through one plural helper and sizes through one formatter, so
 * the question, the row and the result lines read alike. Only the place() form without arguments
 * asks the system where the Trash and the home folder are; it hands both to the other form, which
 * does the shortening.
 */
#include "system/trash/TrashEmptyCopy.h"

#include "design/formats/ByteFormat.h"
#include "platform/PlatformTrash.h"

#include <QDir>

namespace TrashEmptyCopy {

namespace {

// Only exactly 1 is singular, so 0 gives "0 items".
QString counted(std::int64_t n)
{
    return QString::number(n) + (n == 1 ? QStringLiteral(" item") : QStringLiteral(" items"));
}

QString bytesText(std::int64_t bytes) { return ByteFormat::string(static_cast<double>(bytes)); }

} // namespace

QString title(std::int64_t count)
{
    return QStringLiteral("Permanently delete ") + counted(count) + QStringLiteral(" from the Trash?");
}

QString body(std::int64_t bytes, bool movedThisSession)
{
    QString text = QStringLiteral("This frees ") + bytesText(bytes) + QStringLiteral(". This can\u2019t be undone.");
    if (movedThisSession)
        text += QStringLiteral(" This also removes anything you just moved to the Trash.");
    return text;
}

QString row(std::int64_t count, std::int64_t bytes, const QString& place)
{
    // An empty Trash shows a size of zero whatever `bytes` says, and drops the note about a
    // permanent, separate question.
    if (count == 0)
        return QStringLiteral("Trash is empty \u00B7 ") + place + QStringLiteral(" \u00B7 0 items \u00B7 ") + bytesText(0);
    return QStringLiteral("Trash \u00B7 ") + place + QStringLiteral(" \u00B7 ") + counted(count)
        + QStringLiteral(" \u00B7 Permanent. Asked separately. \u00B7 ") + bytesText(bytes);
}

QString place()
{
    return place(PlatformTrash::trashRoot(), QDir::homePath());
}

QString place(const QString& trash, const QString& home)
{
    const QString folder = QDir::cleanPath(trash);
    const QString cleanHome = QDir::cleanPath(home);
    // The added slash keeps the match to whole components: with home /home/me, /home/me/x becomes
    // ~/x but /home/metoo/x stays as it is. The size test keeps an empty home from matching every
    // absolute path.
    if (cleanHome.size() > 1 && folder.startsWith(cleanHome + QLatin1Char('/')))
        return QLatin1Char('~') + folder.mid(cleanHome.size());
    return folder;
}

QString accessLabel(std::int64_t count, std::int64_t bytes)
{
    return QStringLiteral("Empty Trash, permanent, ") + bytesText(bytes) + QStringLiteral(", ") + counted(count);
}

QString doneDetail(std::int64_t count) { return counted(count) + QStringLiteral(" deleted permanently"); }

QString partialTitle(std::int64_t deleted, std::int64_t total, std::int64_t left)
{
    return QStringLiteral("Emptied ") + QString::number(deleted) + QStringLiteral(" of ") + counted(total)
        + QStringLiteral(". ") + counted(left) + QStringLiteral(" couldn\u2019t be deleted.");
}

QString cancelTitle() { return QStringLiteral("Cancel"); }
QString emptyTitle() { return QStringLiteral("Empty Trash"); }

} // namespace TrashEmptyCopy
