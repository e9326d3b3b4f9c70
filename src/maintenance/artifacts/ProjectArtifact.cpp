#include "maintenance/artifacts/ProjectArtifact.h"

#include "system/runtime/LarkspanRuntime.h"

QString ProjectArtifact::displayProjectPath() const
{
    return displayProjectPath(LarkspanRuntime::homeURL());
}

QString ProjectArtifact::displayProjectPath(const QString& home) const
{
    if (home.isEmpty() || home == u"/")
        return projectPath;
    if (projectPath == home)
        return QStringLiteral("~");
    if (projectPath.startsWith(home + QLatin1Char('/')))
        return QLatin1Char('~') + projectPath.mid(home.size());
    return projectPath;
}
