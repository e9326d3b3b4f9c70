#include "health/NotificationRelay.h"

NotificationRelay& NotificationRelay::shared()
{
    static NotificationRelay relay;
    return relay;
}
