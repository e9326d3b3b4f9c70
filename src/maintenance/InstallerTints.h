#pragma once

#include "design/DomainTints.h"
#include "maintenance/installers/InstallerFile.h"

// The colour of an installer file, through the design system's tints by name.
namespace InstallerTints {

inline ColorToken tint(const InstallerFile& file)
{
    return DomainTints::installerTint(file.name);
}

} // namespace InstallerTints
