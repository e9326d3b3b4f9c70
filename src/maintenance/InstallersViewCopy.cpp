/*
 * Builds the texts of the installers screen and of its store's progress from plain values. The
 * current time comes in as an argument, so no function reads the clock. Amounts go through the
 * shared byte format, and whether a file is recent is left to the scanner's own rule.
 */
#include "maintenance/InstallersViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "design/formats/TimeFormat.h"
#include "maintenance/installers/InstallerScanner.h"
#include "platform/FileNameText.h"

#include <QRegularExpression>

namespace InstallersViewCopy {

QString scanningMessage() { return QStringLiteral("Looking for installer files\u2026"); }

QString movingMessage(int count)
{
    return QStringLiteral("Moving ") + QString::number(count) + QStringLiteral(" installers to the Trash\u2026");
}

QString movingMessage() { return QStringLiteral("Moving installers to the Trash\u2026"); }

QString fileCount(int count)
{
    // Only 1 is singular, so zero reads "0 files".
    return QString::number(count) + (count == 1 ? QStringLiteral(" file") : QStringLiteral(" files"));
}

QString selectionText(int selected, int files)
{
    return QString::number(selected) + QStringLiteral(" of ") + QString::number(files)
        + QStringLiteral(" installers selected");
}

QString allInstallers() { return QStringLiteral("All installers"); }
QString rescanTitle() { return QStringLiteral("Rescan"); }

QString moveTitle(double selectedBytes)
{
    return QStringLiteral("Move ") + ByteFormat::string(selectedBytes) + QStringLiteral(" to Trash");
}

QString sizeText(double bytes) { return ByteFormat::string(bytes); }

QString noSources() { return QStringLiteral("No installer files found."); }
QString emptyTitle() { return QStringLiteral("No installers lying around"); }

QString emptyDetail()
{
    return QStringLiteral("Larkspan looks in Downloads, Desktop, the Homebrew cache and iCloud Drive.");
}

QString revealTitle() { return QStringLiteral("Reveal in Finder"); }

QString shownName(const QString& name)
{
    // Compiled once and kept between calls. The plus takes a run of breaks together, so "a\r\nb"
    // becomes "a b" with one space and not two.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}]+"));
    // The replacement edits the string it is called on, hence the copy; the caller's name keeps
    // its breaks.
    return QString(name).replace(breaks, QStringLiteral(" "));
}

QString kindText(const QString& name) { return FileNameText::extension(name).toUpper(); }

QString ageText(const std::optional<QDateTime>& modified, const QDateTime& now)
{
    return modified ? TimeFormat::ago(modified, now) : QStringLiteral("\u2014");
}

bool isRecent(const std::optional<QDateTime>& modified, const QDateTime& now)
{
    // Defined as the opposite of the scan's default tick, so the orange age and the unticked start
    // cannot drift apart. A change to the scanner's age limit changes both.
    return !InstallerScanner::startsTicked(modified, now);
}

ConfirmPrompt::Request trashConfirmation(int selectedCount, double selectedBytes)
{
    // Filled by position, so the order must match the fields of the request. The first three are
    // all strings, and swapping them would still compile.
    return ConfirmPrompt::Request{
        QStringLiteral("Move ") + QString::number(selectedCount)
            + (selectedCount == 1 ? QStringLiteral(" installer") : QStringLiteral(" installers"))
            + QStringLiteral(" to the Trash?"),
        ByteFormat::string(selectedBytes) + QStringLiteral(" will be freed once you empty the Trash."),
        QStringLiteral("Move to Trash"),
        ConfirmPrompt::Style::warning,
        ConfirmPrompt::Tint::destructive,
    };
}

} // namespace InstallersViewCopy
