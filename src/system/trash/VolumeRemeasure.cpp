/*
 * Creates the one notice object on first use and builds its name from the bundle identifier's
 * prefix.
 */
#include "system/trash/VolumeRemeasure.h"

#include "platform/ProgramIdentity.h"

VolumeRemeasure& VolumeRemeasure::shared()
{
    static VolumeRemeasure* notice = new VolumeRemeasure; // lives as long as the process
    return *notice;
}

QString VolumeRemeasure::name()
{
    return ProgramIdentity::bundleIdentifierPrefix() + QStringLiteral(".remeasureVolume");
}
