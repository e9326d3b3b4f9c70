#include "maintenance/InstallerStore.h"

InstallerStore::InstallerStore(QObject* parent) : QObject(parent) {}

void InstallerStore::setTotalBytes(double bytes)
{
    if (bytes == m_totalBytes)
        return;
    m_totalBytes = bytes;
    Q_EMIT totalBytesChanged();
}
