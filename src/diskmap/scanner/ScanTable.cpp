/*
 * Stores a scan as columns of records and reads them back through shared snapshots. append()
 * writes one record's columns, sends values that do not fit to side lists kept in record order,
 * and adds the name to the byte arena; setChildren() then ties a run of records to its folder.
 * view() copies chunk pointers and counts, not the records, and the View methods find names, wide
 * values and parents by short walks or binary searches that rely on that order. Appending and
 * taking views use no lock, so both belong to the writing thread.
 */
#include "diskmap/scanner/ScanTable.h"

#include "platform/FileNameText.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

namespace {

constexpr quint64 kUnit = 512;
// Ends the used part of an arena chunk: a two-byte length prefix of 0 (or a
// lone first byte at the chunk's very end), which no name ever has.
constexpr unsigned char kSkipMark = 0x80;

// Counts the items at or before `record`: with items for records 3, 7 and 9, asking for 7 gives 2
// and asking for 2 gives 0. A caller wanting an exact match must still compare the record of the
// item before the returned position.
template <typename T>
size_t lastAtOrBefore(const ScanTable::SideView<T>& side, quint32 record)
{
    // Items are in record order: the last whose record is at or before `record`.
    size_t low = 0;
    size_t high = side.size;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (side[middle].record <= record)
            low = middle + 1;
        else
            high = middle;
    }
    return low; // one past it
}

} // namespace

// ---- View ---------------------------------------------------------------

std::string_view ScanTable::View::name(quint32 record) const
{
    const RecordChunk& c = chunk(record);
    const size_t inChunk = slot(record);
    // For record 35 the walk starts at record 32 and steps over three names before it returns the
    // fourth.
    quint64 offset = c.nameBase + c.nameGroup[inChunk / kNameGroup];
    // Walk from the group's first name; a skip mark sends the walk to the
    // next chunk of the arena.
    for (size_t index = inChunk & ~(kNameGroup - 1);;) {
        const size_t position = offset & (kNameChunkBytes - 1);
        const char* bytes = names[offset >> kNameBits]->bytes + position;
        const auto first = static_cast<unsigned char>(bytes[0]);
        // Two-byte prefixes are used from 128 bytes up, so a real name's second byte is at least 1
        // (a length of 128 is stored as 0x80, 1), and a real prefix is never split by the end of a
        // chunk.
        if (first == kSkipMark && (position + 1 == kNameChunkBytes || bytes[1] == 0)) {
            offset = ((offset >> kNameBits) + 1) << kNameBits;
            continue;
        }
        size_t prefix = 1;
        size_t length = first;
        if (first >= 0x80) {
            // The low 7 bits come first: a length of 300 is stored as 0xAC, 0x02 and read back as
            // 44 + 2 * 128.
            prefix = 2;
            length = (first & 0x7Fu) | (size_t(static_cast<unsigned char>(bytes[1])) << 7);
        }
        if (index == inChunk)
            return {bytes + prefix, length};
        offset += prefix + length;
        ++index;
    }
}

quint64 ScanTable::View::fileID(quint32 record) const
{
    const RecordChunk& c = chunk(record);
    const size_t chunkIndex = record >> kRecordBits;
    // Each chunk notes where its wide IDs begin, so the next chunk's start bounds the search; for
    // the view's last chunk it runs to the end of the list.
    const size_t end = chunkIndex + 1 < records.size() ? records[chunkIndex + 1]->firstWideFileID : fileIDs.size;
    size_t low = c.firstWideFileID;
    size_t high = end;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (fileIDs[middle].record < record)
            low = middle + 1;
        else
            high = middle;
    }
    if (low < end && fileIDs[low].record == record)
        return fileIDs[low].value;
    return (quint64(c.fileIDHigh) << 32) | c.fileIDLow[slot(record)];
}

quint64 ScanTable::View::device(quint32 record) const
{
    if (!(flags(record) & otherDevice))
        return rootDevice;
    const size_t end = lastAtOrBefore(devices, record);
    return end > 0 && devices[end - 1].record == record ? devices[end - 1].value : rootDevice;
}

qint64 ScanTable::View::allocatedBytes(quint32 record) const
{
    const quint8 f = flags(record);
    if (f & directory)
        return folderOf(record).bytes;
    if (f & wideSize) {
        const size_t end = lastAtOrBefore(sizes, record);
        return end > 0 && sizes[end - 1].record == record ? qint64(sizes[end - 1].value) : 0;
    }
    // Widened before multiplying: 8 units give 4096 bytes, and from 8,388,608 units (4 GiB) a
    // 32-bit product would overflow.
    return qint64(quint64(chunk(record).size[slot(record)]) * kUnit);
}

quint32 ScanTable::View::child(const FolderState& folder, quint32 index) const
{
    if (!order || folder.childCount < 2)
        return folder.firstChild + index;
    // Positions up to 65,534 fit the 16-bit list, so a folder of 65,535 children still uses it.
    // Larger folders are looked up by folder number and keep listing order if they have no entry.
    if (folder.childCount > std::numeric_limits<quint16>::max()) {
        const auto found = order->large.find(chunk(folder.record).size[slot(folder.record)]);
        return found == order->large.end() ? folder.firstChild + index : folder.firstChild + found->second[index];
    }
    // With firstChild 100 and local[102] = 0, place 2 shows record 100. `index` is not checked
    // against childCount.
    return folder.firstChild + order->local[folder.firstChild + index];
}

quint32 ScanTable::View::parentFolder(quint32 record) const
{
    // Finds the last run starting at or before `record`: with runs from 1 (folder 0) and 5 (folder
    // 2), record 7 belongs to folder 2. A run's end is not checked, so the record's own run must
    // already have been added by setChildren().
    size_t low = 0;
    size_t high = ranges.size;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (ranges[middle].firstChild <= record)
            low = middle + 1;
        else
            high = middle;
    }
    return low > 0 ? ranges[low - 1].folder : 0;
}

QByteArray ScanTable::View::nativePath(quint32 record) const
{
    if (record == 0)
        return rootNativePath;
    // Names from the record up to (not including) the root.
    std::vector<std::string_view> parts;
    quint32 current = record;
    while (current != 0) {
        parts.push_back(name(current));
        current = folder(parentFolder(current)).record;
    }
    // A root of "/" contributes nothing, since each part brings its own slash; otherwise the path
    // would begin with two.
    QByteArray bytes = rootPath == QLatin1String("/") ? QByteArray() : rootNativePath;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        bytes.append('/').append(part->data(), qsizetype(part->size()));
    return bytes;
}

QString ScanTable::View::path(quint32 record) const
{
    if (record == 0)
        return rootPath;
    return FileNameText::shown(nativePath(record));
}

// ---- Writer -------------------------------------------------------------

template <typename T>
void ScanTable::Side<T>::push(const T& item)
{
    if (size % kSideChunk == 0)
        chunks.push_back(std::make_shared<SideChunk<T>>());
    chunks.back()->items[size % kSideChunk] = item;
    ++size;
}

template <typename T>
ScanTable::SideView<T> ScanTable::Side<T>::view() const
{
    return {std::vector<std::shared_ptr<const SideChunk<T>>>(chunks.begin(), chunks.end()), size};
}

ScanTable::ScanTable(QString rootPath, quint64 rootDevice, std::string_view rootName, quint64 rootFileID,
                     double rootModified)
    : m_rootPath(std::move(rootPath))
    , m_rootNativePath(QFile::encodeName(m_rootPath))
    , m_rootDevice(rootDevice)
{
    Input root;
    root.name = rootName;
    root.flags = directory;
    root.fileID = rootFileID;
    root.device = rootDevice;
    root.modified = rootModified;
    append(root, 0);
}

void ScanTable::appendName(std::string_view name, quint32 record)
{
    name = name.substr(0, kLongestName);
    const size_t needed = name.size() + (name.size() < 0x80 ? 1 : 2);
    // A name never straddles two chunks of the arena: the rest of a chunk
    // too short for it gets a skip mark.
    const size_t used = m_nameEnd & (kNameChunkBytes - 1);
    // At 262,140 bytes into a chunk, a 10-byte name needs 11 bytes and moves to the next chunk;
    // one that ends exactly at the chunk's end stays. When `used` is 0 the chunk is still empty
    // and even the longest name fits, so nothing is skipped.
    if (used != 0 && used + needed > kNameChunkBytes) {
        char* rest = m_names[m_nameEnd >> kNameBits]->bytes + used;
        rest[0] = char(kSkipMark);
        if (used + 1 < kNameChunkBytes)
            rest[1] = 0;
        m_nameEnd = ((m_nameEnd >> kNameBits) + 1) << kNameBits;
    }
    while ((m_nameEnd >> kNameBits) >= m_names.size())
        m_names.push_back(std::shared_ptr<NameChunk>(new NameChunk));
    RecordChunk& chunk = *m_records[record >> kRecordBits];
    const size_t inChunk = record & (kRecordsPerChunk - 1);
    // Set after any skip, so a group's offset leads straight to its first name.
    if (inChunk % kNameGroup == 0)
        chunk.nameGroup[inChunk / kNameGroup] = quint32(m_nameEnd - chunk.nameBase);
    char* bytes = m_names[m_nameEnd >> kNameBits]->bytes + (m_nameEnd & (kNameChunkBytes - 1));
    if (name.size() < 0x80) {
        bytes[0] = char(name.size());
        std::memcpy(bytes + 1, name.data(), name.size());
    } else {
        bytes[0] = char(0x80 | (name.size() & 0x7F));
        bytes[1] = char(name.size() >> 7);
        std::memcpy(bytes + 2, name.data(), name.size());
    }
    m_nameEnd += needed;
}

quint32 ScanTable::append(const Input& input, quint32 parentFolder)
{
    const quint32 record = m_recordCount;
    const size_t slot = record & (kRecordsPerChunk - 1);
    if (slot == 0) {
        // Not value-initialised: every column of a record is written before
        // any view can reach it.
        m_records.push_back(std::shared_ptr<RecordChunk>(new RecordChunk));
        m_records.back()->nameBase = m_nameEnd;
        m_records.back()->fileIDHigh = quint32(input.fileID >> 32);
        m_records.back()->firstWideFileID = quint32(m_fileIDs.size);
    }
    RecordChunk& chunk = *m_records.back();
    // These two flags are worked out below from the device and size; the caller's values are
    // dropped.
    quint8 flags = input.flags & ~(otherDevice | wideSize);
    chunk.fileIDLow[slot] = quint32(input.fileID);
    if (quint32(input.fileID >> 32) != chunk.fileIDHigh)
        m_fileIDs.push({record, input.fileID});
    chunk.modified[slot] = input.modified;
    if (input.device != m_rootDevice) {
        flags |= otherDevice;
        m_devices.push({record, input.device});
    }
    if (flags & directory) {
        const quint32 number = m_folderCount;
        if ((number & (kFoldersPerChunk - 1)) == 0)
            m_folders.push_back(std::make_shared<FolderChunk>());
        // This slot lies past the folderCount of every view taken so far, so it is filled in place
        // without mutableFolder() even when a view shares the chunk.
        FolderState& state = m_folders.back()->folders[number & (kFoldersPerChunk - 1)];
        state.record = record;
        state.parent = record == 0 ? 0 : parentFolder;
        state.partial = (input.flags & partial) != 0;
        state.bytes = input.allocatedBytes;
        flags &= ~partial;
        chunk.size[slot] = number;
        ++m_folderCount;
    } else {
        const quint64 bytes = quint64(std::max<qint64>(input.allocatedBytes, 0));
        // 4096 bytes become 8 units. 1000 bytes is no multiple of 512, and 2 TiB would need 2^32
        // units, so both go to m_sizes with the flag set.
        if (bytes % kUnit == 0 && bytes / kUnit <= std::numeric_limits<quint32>::max()) {
            chunk.size[slot] = quint32(bytes / kUnit);
        } else {
            chunk.size[slot] = 0;
            flags |= wideSize;
            m_sizes.push({record, bytes});
        }
    }
    chunk.flags[slot] = flags;
    m_recordCount = record + 1;
    appendName(input.name, record);
    return record;
}

quint32 ScanTable::folderNumberOf(quint32 record) const
{
    return m_records[record >> kRecordBits]->size[record & (kRecordsPerChunk - 1)];
}

ScanTable::FolderState& ScanTable::mutableFolder(quint32 number)
{
    // The copy replaces the writer's pointer alone; views keep the old chunk. Do not hold the
    // returned reference across a call to view(): writing through it afterwards would change what
    // that view shows.
    std::shared_ptr<FolderChunk>& chunk = m_folders[number >> kFolderBits];
    // Views only ever drop their share, so a sole owner stays the sole owner;
    // the fence orders a view's last reads before our writes.
    if (chunk.use_count() > 1)
        chunk = std::make_shared<FolderChunk>(*chunk);
    else
        std::atomic_thread_fence(std::memory_order_acquire);
    return chunk->folders[number & (kFoldersPerChunk - 1)];
}

void ScanTable::setChildren(quint32 folder, quint32 firstChild, quint32 count)
{
    FolderState& state = mutableFolder(folder);
    state.firstChild = firstChild;
    state.childCount = count;
    // Runs must be added in rising firstChild order for parentFolder()'s search. An empty folder
    // adds none, which also keeps it out of foldersWithChildren().
    if (count > 0)
        m_ranges.push({firstChild, folder});
}

std::shared_ptr<const ScanTable::View> ScanTable::view(std::shared_ptr<const Order> order) const
{
    auto view = std::make_shared<View>();
    view->rootPath = m_rootPath;
    view->rootNativePath = m_rootNativePath;
    view->rootDevice = m_rootDevice;
    view->recordCount = m_recordCount;
    view->folderCount = m_folderCount;
    view->records.assign(m_records.begin(), m_records.end());
    view->names.assign(m_names.begin(), m_names.end());
    view->folders.assign(m_folders.begin(), m_folders.end());
    view->ranges = m_ranges.view();
    view->devices = m_devices.view();
    view->sizes = m_sizes.view();
    view->fileIDs = m_fileIDs.view();
    view->order = std::move(order);
    return view;
}

std::vector<quint32> ScanTable::foldersWithChildren() const
{
    std::vector<quint32> result;
    result.reserve(m_ranges.size);
    // The last chunk may be part-filled; the size test stops before its unused items.
    for (const auto& chunk : m_ranges.chunks)
        for (size_t i = 0; i < kSideChunk && result.size() < m_ranges.size; ++i)
            result.push_back(chunk->items[i].folder);
    return result;
}
