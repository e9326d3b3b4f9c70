/*
 * Shortens a project's path for display; the overload without a home uses the runtime's, read on
 * each call.
 */
#include "maintenance/artifacts/ProjectArtifact.h"

#include "platform/TildeExpansion.h"
#include "system/runtime/LarkspanRuntime.h"

QString ProjectArtifact::displayProjectPath() const
{
    return displayProjectPath(LarkspanRuntime::homeURL());
}

QString ProjectArtifact::displayProjectPath(const QString& home) const
{
    return TildeExpansion::abbreviated(projectPath, home);
}
