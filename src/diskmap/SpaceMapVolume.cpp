/*
 * Turns one QStorageInfo query into a headline; byte counts below zero, which Qt returns when it
 * has no figure, are raised to 0.
 */
#include "diskmap/SpaceMapVolume.h"

#include <QStorageInfo>

namespace SpaceMapVolume {

SpaceMapHeadline readCapacity(const QString& path)
{
    SpaceMapHeadline headline;
    const QStorageInfo volume(path);
    if (!volume.isValid() || !volume.isReady())
        return headline;
    headline.name = volume.name();
    headline.capacity = std::max<qint64>(volume.bytesTotal(), 0);
    headline.available = std::max<qint64>(volume.bytesAvailable(), 0);
    return headline;
}

} // namespace SpaceMapVolume
