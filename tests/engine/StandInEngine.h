#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include "support/TestEnvironment.h"

// The stand-in engine of tools/stand-in-engine, and small fake programs for
// the engine tests.
namespace StandInEngine {

// tools/stand-in-engine in the source tree.
inline QString sourceFolder()
{
    static const QString folder =
        QDir(TestEnvironment::sourceDir() + QStringLiteral("/tools/stand-in-engine"))
            .canonicalPath();
    return folder;
}

// Installs the stand-in under `prefix` (bin/<name> and libexec); returns the
// launcher's path.
inline QString install(const QString& prefix, const QString& name = QStringLiteral("mo"))
{
    QProcess::execute(QStringLiteral("/bin/sh"),
                      {sourceFolder() + QStringLiteral("/install.sh"), prefix, name});
    return prefix + QStringLiteral("/bin/") + name;
}

// Writes an executable file.
inline QString writeScript(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                        | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                        | QFileDevice::ExeOther);
    return path;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace StandInEngine
