#pragma once

#include <QFile>
#include <QString>
#include "support/TestEnvironment.h"

// Small executable shell scripts standing in for system tools.
class ToolScripts {
public:
    // Writes an executable "#!/bin/sh" script with `body`; returns its path.
    QString write(const QString& name, const QByteArray& body)
    {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write("#!/bin/sh\n" + body + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString path(const QString& name) const { return m_folder.filePath(name); }

private:
    TestEnvironment::ThrowawayFolder m_folder;
};
