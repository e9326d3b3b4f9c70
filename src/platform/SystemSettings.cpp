#include "platform/SystemSettings.h"

namespace SystemSettings {

bool open(const QString& deepLink)
{
    // The privacy panes these links name exist only on the desktop system
    // they were written for; no settings application here understands them.
    Q_UNUSED(deepLink);
    return false;
}

} // namespace SystemSettings
