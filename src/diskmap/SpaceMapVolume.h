#pragma once

#include "diskmap/SpaceMapHeadline.h"

#include <QString>

// Reads the figures of the volume that holds a path.
namespace SpaceMapVolume {

// The volume's label (empty when it has none), total and available bytes (0
// when unknown). This system keeps no purgeable space, so that is 0. A volume
// that cannot be read at all gives an empty name and zeros. Synchronous: one
// statfs-like query.
SpaceMapHeadline readCapacity(const QString& path);

} // namespace SpaceMapVolume
