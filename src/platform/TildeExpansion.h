#pragma once

#include <QString>

// The platform's standard tilde expansion of a path: "~" and "~/..." stand
// for the current user's home folder, "~name/..." for that user's home
// folder; any other text, and a name the system does not know, comes back
// unchanged.
namespace TildeExpansion {

QString expand(const QString& path);

// The reverse for showing a path: `home` itself as "~" and a path below it
// as "~/..."; only a whole leading folder counts ("/home/u2" is not below
// "/home/u"). An empty home or "/" shortens nothing.
QString abbreviated(const QString& path, const QString& home);

} // namespace TildeExpansion
