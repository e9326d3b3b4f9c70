/*
 * Turns plain arguments into the wording and small choices of the Uninstall screen. A prompt
 * starts with situation(), and its result then drives the toolbar title, the prompt's title,
 * message and button, so they agree when the caller hands the same value to each. Mode is looked
 * at only after force and quit have been ruled out. Nothing is remembered between calls except one
 * compiled expression, so the functions can be called in any order. breakdown() is the one that
 * works through data, adding up a preview's leftovers by category.
 */
#include "uninstall/UninstallViewCopy.h"

#include "design/formats/ByteFormat.h"
#include "leftovers/PrivacyReset.h"
#include "platform/Graphemes.h"
#include "uninstall/UninstallStore.h"

#include <QRegularExpression>

#include <algorithm>

namespace UninstallViewCopy {

Situation situation(bool forceWaiting, bool needsQuit)
{
    // A waiting force-quit decision wins even when an application also needs to quit:
    // situation(true, true) is force, not quit.
    if (forceWaiting)
        return Situation::force;
    return needsQuit ? Situation::quit : Situation::plain;
}

QString trashTitle(Situation situation)
{
    switch (situation) {
    case Situation::force:
        return QStringLiteral("Force Quit\u2026");
    case Situation::quit:
        return QStringLiteral("Quit and Remove");
    case Situation::plain:
        // plain leaves the switch for the return below. With no default label, a compiler that
        // checks enum switches can point here when a new Situation is added.
        break;
    }
    return QStringLiteral("Move to Trash");
}

QString runningName(const std::optional<QString>& firstRunningSelected, const std::optional<QString>& focused)
{
    if (firstRunningSelected)
        return *firstRunningSelected;
    // Only a missing name falls through to the next choice; a name that is present but empty is
    // returned as it is.
    return focused.value_or(QStringLiteral("The application"));
}

QString confirmTitle(Situation situation, Mode mode, int selected, const QString& forceTitle,
                     const QString& runningName)
{
    // Exactly 1 takes the singular: 1 gives "1 application", 0 gives "0 applications".
    const QString applications =
        QString::number(selected) + (selected == 1 ? QStringLiteral(" application") : QStringLiteral(" applications"));
    // Force and quit return from this switch, so the mode decides the title only for a plain
    // removal.
    switch (situation) {
    case Situation::force:
        return forceTitle;
    case Situation::quit:
        return QStringLiteral("Quit ") + runningName + QStringLiteral(" before removing it?");
    case Situation::plain:
        break;
    }
    switch (mode) {
    case Mode::uninstall:
        return QStringLiteral("Remove ") + applications + QLatin1Char('?');
    case Mode::reset:
        return QStringLiteral("Reset ") + applications + QLatin1Char('?');
    // The leftovers title leaves the count out, since selected counts applications and not files.
    case Mode::leftovers:
        break;
    }
    return QStringLiteral("Remove leftover files?");
}

QString confirmMessage(Situation situation, Mode mode, const QString& forceMessage, const QString& reviewSummary)
{
    QString message;
    // The same precedence as in confirmTitle. Changing the order in one of them alone would put a
    // title above a message about another case.
    if (situation == Situation::force)
        message = forceMessage;
    else if (situation == Situation::quit)
        message = QStringLiteral("Larkspan will ask the application to quit and wait. If it stays open, you can force "
                                 "quit or cancel. Nothing is removed while it is running.");
    else if (mode == Mode::uninstall)
        message = QStringLiteral("The application and the leftover files you left ticked go to the Trash, so you can "
                                 "put them back. Unticked files are kept.");
    else if (mode == Mode::reset)
        message = QStringLiteral("Selected files go to the Trash. The application itself stays where it is. Unticked "
                                 "files are kept.");
    else
        message = QStringLiteral("Selected leftover files go to the Trash. Unticked files are kept.");
    // The summary follows whichever text was chosen, the force-quit one included. When it is empty
    // the blank line is left out too.
    if (!reviewSummary.isEmpty())
        message += QStringLiteral("\n\n") + reviewSummary;
    return message;
}

Proceed proceedAction(Situation situation)
{
    switch (situation) {
    case Situation::force:
        // The flag is destructive: true for a force quit and for moving to the Trash, false for
        // quit, which only asks the application to close.
        return {QStringLiteral("Force Quit"), true};
    case Situation::quit:
        return {QStringLiteral("Quit"), false};
    case Situation::plain:
        break;
    }
    // No mode comes in here, so uninstall, reset and leftovers share this button.
    return {QStringLiteral("Move to Trash"), true};
}

QString privacyResetTitle()
{
    // This prompt's title, message and action come from PrivacyReset and are reworded there; the
    // button that carries the ellipsis has its text here.
    return PrivacyReset::promptTitle();
}

QString privacyResetMessage(const QString& appName)
{
    return PrivacyReset::confirmationText(appName);
}

QString privacyResetAction()
{
    return PrivacyReset::promptAction();
}

QString privacyResetButton()
{
    return QStringLiteral("Reset privacy permissions\u2026");
}

QString searchPrompt(int listed)
{
    return QStringLiteral("Search ") + QString::number(listed) + QStringLiteral(" apps");
}

QString pill(int selected, double bytes)
{
    return QString::number(selected) + QStringLiteral(" selected \u00b7 ") + ByteFormat::string(bytes);
}

QStringList modeTitles()
{
    // The order follows the Mode enum: position 2 is both "Leftovers" and Mode::leftovers. Keep
    // the two in step.
    return {QStringLiteral("Uninstall"), QStringLiteral("Reset"), QStringLiteral("Leftovers")};
}

QStringList filterTitles()
{
    return {QStringLiteral("All"), QStringLiteral("Homebrew"), QStringLiteral("Unused")};
}

QString rescan()
{
    return QStringLiteral("Rescan");
}

QString emptyTitle(Mode mode)
{
    return mode == Mode::leftovers ? QStringLiteral("No leftover files") : QStringLiteral("No applications found");
}

QString emptyDetail(Mode mode)
{
    if (mode == Mode::leftovers)
        return QStringLiteral("No files were found for applications that are already gone.");
    return QStringLiteral("The scan finished without any applications. It reads /Applications and the Applications "
                          "folder in your home folder. System applications and Setapp appear only when that scan "
                          "reports them.");
}

QString failedTitle()
{
    return QStringLiteral("Couldn\u2019t list applications");
}

QString noMatch()
{
    return QStringLiteral("No applications match this search or filter.");
}

QString termsChanged()
{
    return QStringLiteral("Nothing was moved. The mode, the selected applications or the ticked files changed "
                          "after you confirmed. Check them and try again.");
}

QStringList columnTitles()
{
    return {QStringLiteral("Application"), QStringLiteral("Last used"), QStringLiteral("Source"), QStringLiteral("Size")};
}

QString running()
{
    return QStringLiteral("Running");
}

QString lastUsedColumn(const QString& label, bool unused)
{
    return unused ? QStringLiteral("Unused \u00b7 ") + label : label;
}

QString sourceTone(const QString& source)
{
    return UninstallStore::isHomebrewSource(source) ? QStringLiteral("info") : QStringLiteral("neutral");
}

QString oneLine(const QString& name)
{
    // Compiled on the first call and kept. The plus makes a run of breaks one match, so "A\r\nB"
    // becomes "A B" with a single space.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\v\\f\\x{85}\\x{2028}\\x{2029}]+"));
    // replace() edits in place, so it works on a copy of the const argument.
    return QString(name).replace(breaks, QStringLiteral(" "));
}

QString sourcePill(const QString& source)
{
    return Graphemes::shortened(source, 11);
}

QString revealInFinder()
{
    return QStringLiteral("Reveal in Finder");
}

QString open()
{
    return QStringLiteral("Open");
}

QString selectTitle()
{
    return QStringLiteral("Select an application");
}

QString selectDetail()
{
    return QStringLiteral("Larkspan lists the files it can tie to that application. Untick any you want to keep.");
}

QString identityLine(const QString& bundleID, const QString& version)
{
    // Without a version the separator goes as well, so the line does not end in a dangling dot.
    return version.isEmpty() ? bundleID : bundleID + QStringLiteral(" \u00b7 ") + version;
}

QString lastUsedLine(const QString& label, bool unused)
{
    // The parentheses matter: + binds tighter than ?:, so without them the label would be joined
    // to the second text only.
    return (unused ? QStringLiteral("Unused \u00b7 last used ") : QStringLiteral("Last used ")) + label;
}

QString runningNotice(const QString& name)
{
    return name + QStringLiteral(" is running. Larkspan will ask it to quit. Nothing is removed until it has quit.");
}

QString workingOut(const QString& name)
{
    return QStringLiteral("Working out what ") + name + QStringLiteral(" leaves behind\u2026");
}

QString leftoverTitle(int leftovers, int locations)
{
    return QString::number(leftovers) + QStringLiteral(" paths in ") + QString::number(locations)
        + QStringLiteral(" locations");
}

QString noLeftovers()
{
    return QStringLiteral("No leftover files found.");
}

QString total()
{
    return QStringLiteral("Total");
}

QString confidencePill(bool high)
{
    return high ? QStringLiteral("Exact") : QStringLiteral("Name");
}

QString personalPill()
{
    return QStringLiteral("Settings");
}

QString administratorNotice()
{
    return QStringLiteral("An administrator owns this application. Larkspan cannot move it to the Trash.");
}

QString showInFinder()
{
    return QStringLiteral("Show in Finder");
}

QString automationHint(bool settingsOpen)
{
    if (settingsOpen)
        return QStringLiteral("Allow Larkspan to control Finder in System Settings.");
    return QStringLiteral("Larkspan may not control the file manager here: use Show in Finder and move it yourself.");
}

QString tickedNotice()
{
    return QStringLiteral("Ticked files go to the Trash. Untick anything you want to keep.");
}

QString receiptsNotice()
{
    return QStringLiteral("Package receipts and login items that aren\u2019t launch agents stay in place.");
}

QString fullDiskAccessNotice()
{
    return QStringLiteral("Containers can\u2019t be removed without Full Disk Access.");
}

QString openPrivacySettings()
{
    return QStringLiteral("Open Privacy Settings\u2026");
}

QString forceQuit()
{
    return QStringLiteral("Force Quit");
}

QString cancel()
{
    return QStringLiteral("Cancel");
}

QString quit()
{
    return QStringLiteral("Quit");
}

Breakdown breakdown(const UninstallPreview& preview)
{
    Breakdown result;
    // A list rather than a map, because it keeps categories in the order they first appear, which
    // the sort below uses for ties.
    QList<std::pair<QString, double>> categories;
    for (const UninstallPreview::Leftover& leftover : preview.leftovers) {
        auto it = std::find_if(categories.begin(), categories.end(),
                               [&](const auto& category) { return category.first == leftover.category; });
        if (it == categories.end())
            categories.append({leftover.category, leftover.bytes});
        else
            it->second += leftover.bytes;
        // Counted before the list is cut, so the total can exceed the sum of the categories
        // returned. Six categories of 60, 50, 40, 30, 20 and 10 give 210, while the five kept add
        // up to 200.
        result.total += leftover.bytes;
    }
    // Equal sums stay in first-seen order: A 5, B 8, C 5 becomes B, A, C. The comparison must stay
    // strict, as >= would break the ordering the sort requires.
    std::stable_sort(categories.begin(), categories.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // mid() takes what there is when fewer than five exist; a preview without leftovers gives an
    // empty list and a total of 0.
    result.categories = categories.mid(0, 5);
    return result;
}

} // namespace UninstallViewCopy
