#pragma once

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The kind of a listed object.
enum class BulkKind : quint8 {
    file,      // regular file
    directory,
    symlink,
    other,     // devices, sockets, pipes and anything unrecognised
};

// A file system's identity, two 32-bit words. On this host it is the
// object's device number (low word, high word), so that comparing it with the
// root's tells the same as comparing devices.
struct FileSystemID {
    quint32 value[2] = {0, 0};
    bool operator==(const FileSystemID&) const = default;
    static FileSystemID fromDevice(quint64 device)
    {
        return {{quint32(device & 0xFFFFFFFFu), quint32(device >> 32)}};
    }
};

// The bytes of the names of a listing, in chunks that never move: a name
// kept here stays where it is, whatever is kept after it and when the arena
// itself is moved, until the arena is cleared or gone. A folder's names cost
// a few blocks instead of one each. Not shared between threads.
class NameArena {
public:
    NameArena() = default;
    NameArena(NameArena&&) noexcept = default;
    NameArena& operator=(NameArena&&) noexcept = default;
    NameArena(const NameArena&) = delete;
    NameArena& operator=(const NameArena&) = delete;

    // A copy of the bytes, exactly as given (a zero byte or a line feed
    // included).
    std::string_view keep(std::string_view bytes);
    // Forgets every name, keeping the largest chunk for the next ones.
    void clear();
    // The bytes held, used or not.
    size_t capacity() const;

private:
    static constexpr size_t kFirstChunk = 4096;
    static constexpr size_t kLargestChunk = 65536;
    struct Chunk {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
    };
    std::vector<Chunk> m_chunks;
    size_t m_used = 0; // in the last chunk
};

// One entry of a folder listing, as the directory lister reports it.
struct BulkEntry {
    std::string_view name; // the name's own bytes, UTF-8 or not: a path is built from them; held by the listing's arena
    quint64 fileID = 0;
    quint64 device = 0;
    double modified = 0;   // seconds since 1970 with the nanoseconds as a fraction
    qint64 allocated = 0;  // never negative
    qint64 dataLength = 0; // never negative; 0 for folders
    FileSystemID fsid;
    quint32 linkCount = 0; // 0 for folders
    BulkKind kind = BulkKind::other;
    bool dataless = false; // content held only in the cloud
    bool mountPoint = false; // the entry is the top of another mount than its folder's (a folder or a file)
    bool errored = false;  // the entry's own attributes could not be read

    bool operator==(const BulkEntry&) const = default;

    // Parses one packed attribute record of the bulk directory-read format at
    // `cursor` in a filled buffer. Nothing when fewer than 4 bytes remain or
    // the record would run past the buffer (cursor unchanged), or when the
    // record is malformed (cursor moved past it). See BulkEntry.cpp for the
    // layout. The name is a view into `buffer`.
    static std::optional<BulkEntry> parse(const unsigned char* buffer, size_t bufferSize, size_t& cursor);
};
