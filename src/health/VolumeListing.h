#pragma once

#include "health/DriveHealthModel.h"
#include "platform/VolumeInfo.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

// The local volumes Drive Health shows, ordered by volume id. The startup
// volume is listed once, under the identity and numbers of the data volume
// where one is mounted beside it; network and read-only volumes (other than
// the startup one) and volumes without an identity or a capacity are left
// out.
namespace VolumeListing {

// The values the system gives for one mounted volume, or none.
using ValuesReader = std::function<std::optional<VolumeInfo::Values>(const QString& mountPoint)>;

QList<VolumeReading> localVolumes(const QStringList& mountPoints, const ValuesReader& values);

// This machine's volumes. Blocks on the file system: not on the GUI thread.
QList<VolumeReading> localVolumes();

} // namespace VolumeListing
