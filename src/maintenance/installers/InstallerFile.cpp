#include "maintenance/installers/InstallerFile.h"

#include "platform/FileNameText.h"

QString InstallerFile::nameExtension() const
{
    return FileNameText::extension(name);
}
