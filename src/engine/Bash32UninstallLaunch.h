#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The engine's uninstall library expands an array without a guard, which the
// old system bash rejects when the array is empty. Uninstall commands
// therefore run from a staged copy of the engine in our cache folder: a
// mirror of its script folder made of symbolic links, except a patched
// lib/uninstall/brew.sh, and a copy of the launcher pointing at that mirror.
// The engine's own installation is never modified, and staging never makes
// a run fail: every dead end launches the located executable unchanged.
namespace Bash32UninstallLaunch {

// The executable to launch for these arguments: a staged launcher for
// commands whose first argument is exactly "uninstall" (when staging is
// possible), the located executable otherwise. Serialised process-wide.
QString executable(const QString& located, const QStringList& arguments);

// Replaces the cache root (tests); nullopt restores the default:
// <user caches>/<bundle identifier>/bash32-uninstall.
void setCacheRootOverride(const std::optional<QString>& root);
std::optional<QString> cacheRoot();

const QString& vulnerableLoop();
const QString& guardedLoop();

// The rules behind executable(), exposed for their tests.
std::optional<QString> scriptDirectory(const QString& launcherText, const QString& launcherPath);
std::optional<QString> rewriteLauncher(const QString& launcherText, const QString& scriptDirectory);
QString fingerprint(const QByteArray& brew, const QString& scriptDirectory);

} // namespace Bash32UninstallLaunch
