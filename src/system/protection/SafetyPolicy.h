#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Paths that a list of files may never offer for selection: application
// bundles, the system Library and critical personal data. Judged on the
// resolved path only; pure apart from resolving links; any thread.
namespace SafetyPolicy {

enum class Block { systemLibrary, appBundle, criticalLibrary };

// The home-relative folders of critical personal data, in order.
const QStringList& criticalRelatives();

// The keys of the home as written and as resolved, without "/" and repeats.
QStringList homeRoots(const QString& home);

std::optional<Block> canSelect(const QString& path, const QString& home);
// canSelect() for a path already resolved and the home's roots (homeRoots())
// worked out once: a walk asks it of every entry.
std::optional<Block> canSelectResolved(const QString& resolved, const QStringList& homeRoots);
// The same for the key of the resolved path (SpaceMapProtection::withoutDataPrefix).
std::optional<Block> canSelectKey(const QString& key, const QStringList& homeRoots);

} // namespace SafetyPolicy
