#pragma once

#include "junk/rules/ComparablePath.h"

#include <QString>

#include <optional>

// Why a removal is refused in fixture mode or by the guard. No user text of
// its own: callers map it to their own refusal vocabularies.
enum class FixtureDeletionError {
    outsideFixture, // the path lies outside the fixture folder
    protectedItem,  // empty, a protected root, reached through a link, or not absolute
};

// Whether one path may be removed: refuses an empty or relative path, a
// protected root (the System Junk rules, and the host's own system folders,
// other users' homes and Trash), a path reached through a symbolic link, and
// with a fixture folder any path outside it. Pure apart from reading links;
// any thread.
namespace SystemJunkDeletionGuard {

std::optional<FixtureDeletionError> refusal(const QString& path, const QString& home,
                                            const std::optional<QString>& fixture);
// The same on a path whose comparable form the caller has made already.
std::optional<FixtureDeletionError> refusal(const ComparablePath& path, const std::optional<QString>& fixture);

// Whether a link lies on the way to `normalizedPath`, below `anchor` when one
// is given (the anchor and what is above it are not examined).
bool symbolicLinkBlocks(const QString& normalizedPath, const std::optional<QString>& anchor);

// "/var" or "/etc" (any case) being the system's link into "/private".
bool isPermittedRootAlias(const QString& prefix);

} // namespace SystemJunkDeletionGuard
