#pragma once

#include <QString>

// The path guard every Optimize probe and change passes: only what lies in
// the home, and stays there once links are resolved, may be touched.
namespace OptimizeProtection {

// "/usr", "/private" or "/opt", or a path below one of them: exact text,
// nothing resolved.
bool isSystemLocation(const QString& path);

// True when the path must not be touched: a home that is itself a system
// location, a path outside the home or in a system location, and a path
// that leads out of the home once its links are resolved.
bool blocks(const QString& path, const QString& home);

} // namespace OptimizeProtection
