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
        text = error.result.standardError.isEmpty() ? error.result.standardOutput : error.result.standardError;
        break;
    case ZiveCLIError::Kind::decodingFailed:
        text = QStringLiteral("Couldn\u2019t read the application list.");
        break;
    case ZiveCLIError::Kind::notInstalled:
        text = QStringLiteral("The cleanup engine isn\u2019t installed.");
        break;
    case ZiveCLIError::Kind::refusedOnGuiThread:
        text = error.description();
        break;
    }
    return UninstallList::presentable(text);
}

QString refusalText(AppLeftovers::LeftoverRefusal refusal)
{
    using R = AppLeftovers::LeftoverRefusal;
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
    return QStringLiteral("This location is protected.");
}

QString needsAdministrator()
{
    return QStringLiteral("Needs an administrator. Larkspan leaves it in place.");
}

QString reviewedLine(const QString& name, int removable)
{
    return name + QStringLiteral(": ") + QString::number(removable) + QStringLiteral(" reviewed file")
        + (removable == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" will be moved.");
}

QString unreviewedLine(const QString& name, bool uninstallMode)
{
    if (uninstallMode)
        return name + QStringLiteral(" hasn\u2019t been reviewed. Only the application will be moved.");
    return QStringLiteral("Open ") + name + QStringLiteral(" and review its files before they are removed.");
}

} // namespace UninstallCopy
