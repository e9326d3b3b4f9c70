#include "platform/PreferenceChanges.h"

PreferenceChanges& PreferenceChanges::instance()
{
    // Never destroyed: settings may be written until the process ends.
    static PreferenceChanges* changes = new PreferenceChanges;
    return *changes;
}
