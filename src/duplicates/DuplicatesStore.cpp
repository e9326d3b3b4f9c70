#include "duplicates/DuplicatesStore.h"

#include "design/formats/ByteFormat.h"

DuplicatesStore::DuplicatesStore(std::optional<QString> supportDirectory, QObject* parent)
    : QObject(parent), m_supportDirectory(std::move(supportDirectory))
{
}

QString DuplicatesStore::badgeSpeech() const
{
    if (!(m_reclaimableBytes > 0))
        return {};
    return ByteFormat::string(m_reclaimableBytes) + QStringLiteral(" reclaimable from duplicates");
}

void DuplicatesStore::setReclaimableBytes(double bytes)
{
    if (bytes == m_reclaimableBytes)
        return;
    m_reclaimableBytes = bytes;
    Q_EMIT reclaimableBytesChanged();
}
