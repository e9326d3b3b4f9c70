/*
 * Builds the sentences the uninstall flow shows, from fixed text, names, counts and flags. Most
 * functions return one constant or wrap a name; the others choose wording by an error kind, a
 * refusal, a count or a flag. No state is kept, so the functions can be called in any order, and
 * the caller must pass counts and flags that fit the names. Names are joined by concatenation
 * rather than QString::arg, so a name containing "%1" comes out unchanged.
 */
#include "uninstall/UninstallCopy.h"

#include "engine/UninstallList.h"

namespace UninstallCopy {

QString scanningApplications()
{
    return QStringLiteral("Scanning applications\u2026");
}

QString scanningLeftovers()
{
    return QStringLiteral("Looking for leftover files\u2026");
}

QString partialList()
{
    return QStringLiteral("The scan stopped early. Applications found so far are listed.");
}

QString noLeftovers()
{
    return QStringLiteral("No leftover files from removed applications.");
}

QString noApplications()
{
    return QStringLiteral("No applications found.");
}

// Picks a text by the error's kind and passes it through UninstallList::presentable at the single
// exit, so fixed sentences and the engine's own output get the same treatment.
QString listFailure(const ZiveCLIError& error)
{
    QString text;
    switch (error.kind) {
    case ZiveCLIError::Kind::launchFailed:
        text = QStringLiteral("Couldn\u2019t start the cleanup engine.");
        break;
    case ZiveCLIError::Kind::timedOut:
        text = QStringLiteral("The application scan took too long and was stopped.");
        break;
    case ZiveCLIError::Kind::commandFailed:
        // The engine's error output is preferred; its standard output stands in only when the
        // error output is empty.
        text = error.result.standardError.isEmpty() ? error.result.standardOutput : error.result.standardError;
        break;
    case ZiveCLIError::Kind::decodingFailed:
        text = QStringLiteral("Couldn\u2019t read the application list.");
        break;
    case ZiveCLIError::Kind::notInstalled:
        text = QStringLiteral("The cleanup engine isn\u2019t installed.");
        break;
    case ZiveCLIError::Kind::refusedOnGuiThread:
        // This kind brings its own description instead of a sentence from here.
        text = error.description();
        break;
    }
    return UninstallList::presentable(text);
}

QString refusalText(AppLeftovers::LeftoverRefusal refusal)
{
    using R = AppLeftovers::LeftoverRefusal;
    // There is no default label, so a compiler that checks enum switches can point out a refusal
    // added without a text.
    switch (refusal) {
    case R::protectedItem:
        return QStringLiteral("This location is protected.");
    case R::outsideExpectedLocation:
        return QStringLiteral("This file is outside the folders Larkspan reviews.");
    case R::apple:
        return QStringLiteral("System files are left in place.");
    case R::runningApp:
        return QStringLiteral("Quit the application before removing it.");
    case R::needsFullDiskAccess:
        return QStringLiteral("Full Disk Access is required for this folder.");
    case R::outsideFixture:
        return QStringLiteral("This file is outside the review folder.");
    }
    // Reached only by a value outside the cases above; it gets the same wording as a protected
    // item.
    return QStringLiteral("This location is protected.");
}

QString needsAdministrator()
{
    return QStringLiteral("Needs an administrator. Larkspan leaves it in place.");
}

QString reviewedLine(const QString& name, int removable)
{
    // Only exactly 1 drops the plural "s": 1 gives "Notes: 1 reviewed file will be moved." while 0
    // gives "Notes: 0 reviewed files will be moved."
    return name + QStringLiteral(": ") + QString::number(removable) + QStringLiteral(" reviewed file")
        + (removable == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" will be moved.");
}

QString unreviewedLine(const QString& name, bool uninstallMode)
{
    // In uninstall mode an unreviewed application can still go, without its other files; otherwise
    // the user is told to review first.
    if (uninstallMode)
        return name + QStringLiteral(" hasn\u2019t been reviewed. Only the application will be moved.");
    return QStringLiteral("Open ") + name + QStringLiteral(" and review its files before they are removed.");
}

QString protectedApplication()
{
    return QStringLiteral("Larkspan leaves itself and system applications in place.");
}

QString askingToQuit(const QString& name)
{
    return QStringLiteral("Asking ") + name + QStringLiteral(" to quit\u2026");
}

QString forceQuitting(const QString& name)
{
    return QStringLiteral("Force quitting ") + name + QStringLiteral("\u2026");
}

QString hasQuit(const QString& name)
{
    return name + QStringLiteral(" has quit.");
}

QString stillRunning(const QString& name, bool forced)
{
    // After a forced quit there is no stronger step to offer, so the text only reports; after a
    // polite request it offers the force quit.
    return name
        + (forced ? QStringLiteral(" is still running. Nothing was removed.")
                  : QStringLiteral(" is still running. Force quit it, or cancel and leave it in place."));
}

// The flag runs opposite to the single-name overload's: here true means a force quit can still be
// offered, there true means it has been tried.
QString stillRunning(const QString& list, int count, bool someOnlyAsked)
{
    // Grammar follows count alone, not the text of the list. "Mail and Notes" with 2 and true
    // gives "Mail and Notes are still running. Force quit them, or cancel and leave them in
    // place."
    const QString verb = count == 1 ? QStringLiteral("is") : QStringLiteral("are");
    const QString pronoun = count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    if (!someOnlyAsked)
        return list + QLatin1Char(' ') + verb + QStringLiteral(" still running. Nothing was removed.");
    return list + QLatin1Char(' ') + verb + QStringLiteral(" still running. Force quit ") + pronoun
        + QStringLiteral(", or cancel and leave ") + pronoun + QStringLiteral(" in place.");
}

QString cancelled()
{
    return QStringLiteral("Cancelled. Nothing was removed.");
}

QString startedSinceConsent(const QString& list, int count, bool othersQuit)
{
    const QString pronoun = count == 1 ? QStringLiteral("it") : QStringLiteral("them");
    // For "Notes", 1 and true this reads "Notes is running now, and the prompt you confirmed
    // didn’t name it. Larkspan left it running and removed nothing. Try again to see what will be
    // quit." With othersQuit false the middle sentence says that nothing was quit either, which
    // would be untrue once a named application had quit.
    return list + (count == 1 ? QStringLiteral(" is") : QStringLiteral(" are"))
        + QStringLiteral(" running now, and the prompt you confirmed didn\u2019t name ") + pronoun
        + (othersQuit ? QStringLiteral(". Larkspan left ") + pronoun + QStringLiteral(" running and removed nothing.")
                      : QStringLiteral(". Nothing was quit or removed."))
        + QStringLiteral(" Try again to see what will be quit.");
}

QString quitBeforeRemoving(const QString& name)
{
    return QStringLiteral("Quit ") + name + QStringLiteral(" before removing it. Nothing was removed.");
}

QString checking(const QString& name)
{
    return QStringLiteral("Checking ") + name + QStringLiteral("\u2026");
}

QString movingToTrash()
{
    return QStringLiteral("Moving to the Trash\u2026");
}

QString administratorOwns()
{
    return QStringLiteral("An administrator owns this application. Larkspan cannot move it to the Trash.");
}

QString runningFilesLeft(const QString& name)
{
    return name + QStringLiteral(" is running. Its files were left in place.");
}

QString openAndReview(const QString& name)
{
    return QStringLiteral("Open ") + name + QStringLiteral(" and review its files.");
}

QString leftInPlace()
{
    // Gives no cause; the three functions after it name one: a failed move, an application that
    // was not removed, or one that is running.
    return QStringLiteral("Left in place.");
}

QString restCouldNotMove(const QString& name)
{
    return QStringLiteral("Left in place because ") + name + QStringLiteral(" couldn\u2019t be moved to the Trash.");
}

QString restNotRemoved(const QString& name)
{
    return QStringLiteral("Left in place because ") + name + QStringLiteral(" was not removed.");
}

QString restRunning(const QString& name)
{
    return QStringLiteral("Left in place because ") + name + QStringLiteral(" is running.");
}

QString startedRunningAgain(const QString& name)
{
    return name + QStringLiteral(" started running again. The rest was left in place.");
}

QString alreadyGone()
{
    return QStringLiteral("Already gone.");
}

QString notTheItemChecked()
{
    return QStringLiteral("This is no longer the item Larkspan checked. It was left in place.");
}

QString couldNotMove()
{
    return QStringLiteral("Couldn\u2019t move this to the Trash.");
}

QString nothingRemoved()
{
    return QStringLiteral("Nothing selected was removed.");
}

} // namespace UninstallCopy
