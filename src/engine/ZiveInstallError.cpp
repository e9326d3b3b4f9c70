/*
 * Builds the failures an install can end with and words each one as a sentence for the user. The
 * factories fill in kind, status and detail, and only launch and exit failures carry a detail.
 * description() passes that detail through customerInstallDetail(), while the other kinds have
 * fixed sentences; the exit status never appears in the text.
 */
#include "engine/ZiveInstallError.h"

#include "engine/BrandCopy.h"

namespace {

// A blank detail gives the fallback. With prefix "P", the detail " no such file " becomes "P: no
// such file".
QString customerInstallDetail(const QString& detail, const QString& fallback, const QString& prefix)
{
    const QString trimmed = detail.trimmed();
    if (trimmed.isEmpty())
        return fallback;
    if (BrandCopy::mentionsEngine(trimmed)) {
        BrandCopy::logHiddenLine(trimmed);
        return fallback;
    }
    return prefix.isEmpty() ? trimmed : prefix + QStringLiteral(": ") + trimmed;
}

} // namespace

ZiveInstallError ZiveInstallError::launchFailed(const QString& detail)
{
    return {Kind::launchFailed, 0, detail};
}

ZiveInstallError ZiveInstallError::failed(qint32 status, const QString& detail)
{
    return {Kind::failed, status, detail};
}

ZiveInstallError ZiveInstallError::cancelled()
{
    return {Kind::cancelled, 0, {}};
}

ZiveInstallError ZiveInstallError::timedOut()
{
    return {Kind::timedOut, 0, {}};
}

ZiveInstallError ZiveInstallError::refusedOnGuiThread()
{
    return {Kind::refusedOnGuiThread, 0, {}};
}

QString ZiveInstallError::description() const
{
    switch (kind) {
    case Kind::launchFailed:
        return customerInstallDetail(detail, QStringLiteral("Couldn’t start the cleanup engine installer."),
                                     QStringLiteral("Couldn’t start the cleanup engine installer"));
    case Kind::failed:
        // With no prefix, the installer's own last line is shown by itself.
        return customerInstallDetail(detail, QStringLiteral("The cleanup engine installer exited with an error."), {});
    case Kind::cancelled:
        return QStringLiteral("Installation was cancelled.");
    case Kind::timedOut:
        return QStringLiteral("Installing the cleanup engine took too long and was stopped.");
    case Kind::refusedOnGuiThread:
        return QStringLiteral("The cleanup engine installer doesn’t run on the interface thread.");
    }
    // Reached only when kind holds a value outside the enumerators.
    return {};
}
