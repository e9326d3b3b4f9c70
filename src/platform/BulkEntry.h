#pragma once

#include <QtGlobal>

#include <cstddef>
#include <optional>
#include <string>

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

// One entry of a folder listing, as the directory lister reports it.
struct BulkEntry {
    std::string name;     // the name's own bytes, UTF-8 or not: a path is built from them
    BulkKind kind = BulkKind::other;
    quint64 fileID = 0;
    quint64 device = 0;
    double modified = 0;  // seconds since 1970 with the nanoseconds as a fraction
    quint32 linkCount = 0; // 0 for folders
    bool dataless = false; // content held only in the cloud
    FileSystemID fsid;
    qint64 allocated = 0;  // never negative
    qint64 dataLength = 0; // never negative; 0 for folders
    bool mountPoint = false; // the entry is the top of another mount than its folder's (a folder or a file)
    bool errored = false;  // the entry's own attributes could not be read

    bool operator==(const BulkEntry&) const = default;

    // Parses one packed attribute record of the bulk directory-read format at
    // `cursor` in a filled buffer. Nothing when fewer than 4 bytes remain or
    // the record would run past the buffer (cursor unchanged), or when the
    // record is malformed (cursor moved past it). See BulkEntry.cpp for the
    // layout.
    static std::optional<BulkEntry> parse(const unsigned char* buffer, size_t bufferSize, size_t& cursor);
};
