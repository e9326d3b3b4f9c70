#include "platform/BulkEntry.h"

#include <algorithm>
#include <cstring>

// The packed record of the bulk directory read, with the attributes our
// request asks for (offsets in bytes from the record's start, little-endian):
//
//    0  4  record length
//    4 20  returned attribute bitmaps: common, volume, directory, file, fork
//   24  4  per-entry error code
//   28  8  name reference: offset relative to byte 28 (signed), length with its zero byte
//   36  4  device
//   40  8  file system identifier
//   48  4  object type
//   52 16  modification time: seconds, nanoseconds
//   68  4  flags
//   72  8  file ID
//   80 12  directory group (when its returned bitmap is set): mount status, allocated size
//   80 or 92, 20  file group (when its returned bitmap is set): link count, allocated size, length
//
// A set returned bitmap of a group means every attribute we asked of that
// group is present.

namespace {

constexpr size_t kNameReference = 28;
constexpr size_t kFixedPart = 80;
constexpr size_t kDirectoryGroup = 12;
constexpr size_t kFileGroup = 20;
constexpr quint32 kDatalessFlag = 0x40000000u;
constexpr quint32 kMountPointOrTrigger = 0x1u | 0x2u;

template <typename T>
T readAt(const unsigned char* record, size_t offset)
{
    T value;
    std::memcpy(&value, record + offset, sizeof value);
    return value;
}

} // namespace

std::string_view NameArena::keep(std::string_view bytes)
{
    if (m_chunks.empty() || m_chunks.back().size - m_used < bytes.size()) {
        // Each new chunk twice the last, up to a bound; a name longer than
        // that gets a chunk of its own size.
        const size_t grown = m_chunks.empty() ? kFirstChunk : std::min(m_chunks.back().size * 2, kLargestChunk);
        const size_t size = std::max(grown, bytes.size());
        m_chunks.push_back({std::make_unique_for_overwrite<char[]>(size), size});
        m_used = 0;
    }
    char* at = m_chunks.back().bytes.get() + m_used;
    if (!bytes.empty())
        std::memcpy(at, bytes.data(), bytes.size());
    m_used += bytes.size();
    return {at, bytes.size()};
}

void NameArena::clear()
{
    if (m_chunks.size() > 1) {
        const auto largest = std::max_element(m_chunks.begin(), m_chunks.end(),
                                              [](const Chunk& a, const Chunk& b) { return a.size < b.size; });
        Chunk kept = std::move(*largest);
        m_chunks.clear();
        m_chunks.push_back(std::move(kept));
    }
    m_used = 0;
}

size_t NameArena::capacity() const
{
    size_t total = 0;
    for (const Chunk& chunk : m_chunks)
        total += chunk.size;
    return total;
}

std::optional<BulkEntry> BulkEntry::parse(const unsigned char* buffer, size_t bufferSize, size_t& cursor)
{
    if (cursor > bufferSize || bufferSize - cursor < 4)
        return std::nullopt;
    const unsigned char* record = buffer + cursor;
    const quint32 length = readAt<quint32>(record, 0);
    if (length < 4 || length > bufferSize - cursor)
        return std::nullopt;
    cursor += length;

    if (length < kNameReference + 8)
        return std::nullopt;
    const qint32 nameOffset = readAt<qint32>(record, kNameReference);
    const quint32 nameLength = readAt<quint32>(record, kNameReference + 4);
    if (nameLength == 0 || nameOffset < -qint32(kNameReference))
        return std::nullopt;
    const qint64 nameStart = qint64(kNameReference) + nameOffset;
    if (nameStart + qint64(nameLength) > qint64(length))
        return std::nullopt;
    if (length < kFixedPart)
        return std::nullopt;
    const bool directoryGroup = readAt<quint32>(record, 12) != 0;
    const bool fileGroup = readAt<quint32>(record, 16) != 0;
    const size_t fileGroupStart = kFixedPart + (directoryGroup ? kDirectoryGroup : 0);
    if (directoryGroup && length < kFixedPart + kDirectoryGroup)
        return std::nullopt;
    if (fileGroup && length < fileGroupStart + kFileGroup)
        return std::nullopt;

    BulkEntry entry;
    const char* name = reinterpret_cast<const char*>(record + nameStart);
    const void* zero = std::memchr(name, 0, nameLength);
    const size_t nameBytes = zero ? size_t(static_cast<const char*>(zero) - name) : nameLength - 1;
    entry.name = std::string_view(name, nameBytes);

    entry.errored = readAt<quint32>(record, 24) != 0;
    entry.device = readAt<quint32>(record, 36);
    entry.fsid = {{readAt<quint32>(record, 40), readAt<quint32>(record, 44)}};
    switch (readAt<quint32>(record, 48)) {
    case 1: entry.kind = BulkKind::file; break;
    case 2: entry.kind = BulkKind::directory; break;
    case 5: entry.kind = BulkKind::symlink; break;
    default: entry.kind = BulkKind::other; break;
    }
    entry.modified = double(readAt<qint64>(record, 52)) + double(readAt<qint64>(record, 60)) / 1e9;
    entry.dataless = (readAt<quint32>(record, 68) & kDatalessFlag) != 0;
    entry.fileID = readAt<quint64>(record, 72);
    if (directoryGroup) {
        entry.mountPoint = (readAt<quint32>(record, kFixedPart) & kMountPointOrTrigger) != 0;
        entry.allocated = std::max<qint64>(readAt<qint64>(record, kFixedPart + 4), 0);
    }
    if (fileGroup) {
        entry.linkCount = readAt<quint32>(record, fileGroupStart);
        entry.allocated = std::max<qint64>(readAt<qint64>(record, fileGroupStart + 4), 0);
        entry.dataLength = std::max<qint64>(readAt<qint64>(record, fileGroupStart + 12), 0);
    }
    return entry;
}
