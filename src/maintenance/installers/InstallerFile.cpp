/*
 * Works out a file's extension and abbreviated folder from its stored name and path.
 */
#include "maintenance/installers/InstallerFile.h"

#include "platform/FileNameText.h"
#include "platform/TildeExpansion.h"
#include "system/runtime/LarkspanRuntime.h"

QString InstallerFile::nameExtension() const
{
    return FileNameText::extension(name);
}

QString InstallerFile::displayPath() const
{
    return displayPath(LarkspanRuntime::homeURL());
}

QString InstallerFile::displayPath(const QString& home) const
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A slash at 0 means the root folder, so "/a.pkg" gives "/"; without a slash the folder is
    // empty.
    const QString folder = slash > 0 ? path.left(slash) : slash == 0 ? QStringLiteral("/") : QString();
    return TildeExpansion::abbreviated(folder, home);
}
