#include "maintenance/PurgeStore.h"

PurgeStore::PurgeStore(QObject* parent) : QObject(parent) {}

void PurgeStore::setTotalBytes(double bytes)
{
    if (bytes == m_totalBytes)
        return;
    m_totalBytes = bytes;
    Q_EMIT totalBytesChanged();
}
