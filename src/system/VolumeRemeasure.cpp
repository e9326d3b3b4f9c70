/*
 * Supplies one process-wide instance and a name made of the app's identifier prefix plus a fixed
 * suffix.
 */
#include "system/VolumeRemeasure.h"

#include "platform/AppIdentity.h"

VolumeRemeasure& VolumeRemeasure::shared()
{
    static VolumeRemeasure* notice = new VolumeRemeasure; // lives as long as the process
    return *notice;
}

QString VolumeRemeasure::name()
{
    return AppIdentity::bundleIdentifierPrefix() + QStringLiteral(".remeasureVolume");
}
