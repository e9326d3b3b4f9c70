#pragma once

#include <QString>

// The platform's standard tilde expansion of a path: "~" and "~/..." stand
// for the current user's home folder, "~name/..." for that user's home
// folder; any other text, and a name the system does not know, comes back
// unchanged.
namespace TildeExpansion {

QString expand(const QString& path);

} // namespace TildeExpansion
