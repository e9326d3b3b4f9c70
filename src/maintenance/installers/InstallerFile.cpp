#include "maintenance/installers/InstallerFile.h"

QString InstallerFile::nameExtension() const
{
    QString last = name;
    while (last.size() > 1 && last.endsWith(u'/'))
        last.chop(1);
    last = last.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}
