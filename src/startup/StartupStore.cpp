#include "startup/StartupStore.h"

// Until the application state installs its probes, they find nothing.
StartupStore::StartupStore(QString home, unsigned uid, QObject* parent)
    : QObject(parent), apps([] { return QStringList(); }),
      team([](const QString&) { return std::optional<QString>(); }), enrolled([] { return false; }),
      extensionList([] { return QString(); }), requiresApproval([](const QString&) { return false; }),
      m_home(std::move(home)), m_uid(uid)
{
}
