#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// The storage of one scan: a compact, append-only table of fixed-size records
// in chunks that never move, names as listed (their bytes, UTF-8 or not) in
// one byte arena, and a small state per folder. No path is stored: a path is
// built from the parent chain when asked. The scanning thread is the only
// writer; `view()` hands out immutable views that share every chunk written
// so far (a folder's totals are copied on the writer's next change to them,
// chunk by chunk), so a view stays valid and unchanged while the scan goes on
// and after it ends.
//
// Record 0 is the scan root and folder 0 its folder state. The entries of one
// listing are appended together, so a folder's children are one run of
// records.
class ScanTable {
public:
    static constexpr unsigned kRecordBits = 12;
    static constexpr size_t kRecordsPerChunk = size_t(1) << kRecordBits;
    static constexpr unsigned kFolderBits = 10;
    static constexpr size_t kFoldersPerChunk = size_t(1) << kFolderBits;
    static constexpr unsigned kNameBits = 18;
    static constexpr size_t kNameChunkBytes = size_t(1) << kNameBits;
    static constexpr size_t kLongestName = 0x7FFF; // two bytes of length prefix at most
    // Names are found from the start of their group of records: one offset
    // per 16 records instead of one per record.
    static constexpr size_t kNameGroup = 16;

    enum Flag : quint8 {
        directory = 1 << 0,
        symlink = 1 << 1,
        partial = 1 << 2,            // files and other objects; a folder keeps it in its state
        duplicateHardLink = 1 << 3,
        dataless = 1 << 4,
        countedFile = 1 << 5,        // a regular file counted in the totals
        otherDevice = 1 << 6,        // device is not the root's: see `devices`
        wideSize = 1 << 7,           // size is not a whole number of 512-byte units below 2 TiB: see `sizes`
    };

    // The columns of 4,096 records.
    struct RecordChunk {
        quint32 fileIDLow[kRecordsPerChunk];
        double modified[kRecordsPerChunk];
        quint32 size[kRecordsPerChunk];       // 512-byte units; a folder's record holds its folder number
        quint8 flags[kRecordsPerChunk];
        quint32 nameGroup[kRecordsPerChunk / kNameGroup]; // where each group's first name starts, from nameBase
        quint64 nameBase;
        // File IDs share the high word of the chunk's first one; the few that
        // do not are in `fileIDs`, from this position on.
        quint32 fileIDHigh;
        quint32 firstWideFileID;
    };

    struct FolderState {
        quint32 record = 0;
        quint32 parent = 0;      // folder number of the parent (the root's is itself)
        quint32 firstChild = 0;
        quint32 childCount = 0;
        qint32 readErrno = 0;
        bool partial = false;
        qint64 bytes = 0;        // own allocation plus everything counted below
        qint64 files = 0;
    };
    struct FolderChunk {
        FolderState folders[kFoldersPerChunk];
    };

    struct NameChunk {
        char bytes[kNameChunkBytes];
    };

    // A folder's run of children, in the order listings were added.
    struct Range {
        quint32 firstChild = 0;
        quint32 folder = 0;
    };
    // A value that does not fit its record's column.
    struct Wide {
        quint32 record = 0;
        quint64 value = 0;
    };
    static constexpr size_t kSideChunk = 1024;
    template <typename T>
    struct SideChunk {
        T items[kSideChunk];
    };
    template <typename T>
    struct SideView {
        std::vector<std::shared_ptr<const SideChunk<T>>> chunks;
        size_t size = 0;
        const T& operator[](size_t i) const { return chunks[i / kSideChunk]->items[i % kSideChunk]; }
    };

    // The order of a finished scan: for each folder, the position in its
    // run of the child shown at each place.
    struct Order {
        std::vector<quint16> local;                                 // indexed like records
        std::unordered_map<quint32, std::vector<quint32>> large;    // folders of 65,536 children or more
    };

    struct View {
        QString rootPath;
        QByteArray rootNativePath; // the root's path as bytes
        quint64 rootDevice = 0;
        quint32 recordCount = 0;
        quint32 folderCount = 0;
        std::vector<std::shared_ptr<const RecordChunk>> records;
        std::vector<std::shared_ptr<const NameChunk>> names;
        std::vector<std::shared_ptr<const FolderChunk>> folders;
        SideView<Range> ranges;
        SideView<Wide> devices;
        SideView<Wide> sizes;
        SideView<Wide> fileIDs;
        std::shared_ptr<const Order> order; // none: listing order

        quint8 flags(quint32 record) const { return chunk(record).flags[slot(record)]; }
        quint64 fileID(quint32 record) const;
        double modified(quint32 record) const { return chunk(record).modified[slot(record)]; }
        std::string_view name(quint32 record) const;
        quint64 device(quint32 record) const;
        // Files and other objects; folders answer with their folder's total.
        qint64 allocatedBytes(quint32 record) const;
        const FolderState& folderOf(quint32 record) const { return folder(chunk(record).size[slot(record)]); }
        const FolderState& folder(quint32 number) const
        {
            return folders[number >> kFolderBits]->folders[number & (kFoldersPerChunk - 1)];
        }
        // The record shown at `index` among the children of a folder.
        quint32 child(const FolderState& folder, quint32 index) const;
        // The folder whose run holds `record` (not for the root).
        quint32 parentFolder(quint32 record) const;
        // The path's bytes: what every operation on the item goes by.
        QByteArray nativePath(quint32 record) const;
        // The path as shown (bytes that are not UTF-8 as U+FFFD): never a path to act on.
        QString path(quint32 record) const;

    private:
        const RecordChunk& chunk(quint32 record) const { return *records[record >> kRecordBits]; }
        static size_t slot(quint32 record) { return record & (kRecordsPerChunk - 1); }
    };

    // What one new record holds.
    struct Input {
        std::string_view name;
        quint8 flags = 0;          // `directory`, `symlink`, `partial` (for folders: the folder's), …
        quint64 fileID = 0;
        quint64 device = 0;
        double modified = 0;
        qint64 allocatedBytes = 0; // a folder's own allocation starts its total
    };

    ScanTable(QString rootPath, quint64 rootDevice, std::string_view rootName, quint64 rootFileID,
              double rootModified);

    quint32 recordCount() const { return m_recordCount; }
    quint32 folderCount() const { return m_folderCount; }
    // Appends a record; a folder also gets its state. Returns the record number.
    quint32 append(const Input& input, quint32 parentFolder);
    quint32 folderNumberOf(quint32 record) const;
    const FolderState& folder(quint32 number) const
    {
        return m_folders[number >> kFolderBits]->folders[number & (kFoldersPerChunk - 1)];
    }
    // The folder's state for writing (copied first when a view shares it).
    FolderState& mutableFolder(quint32 number);
    // Records that `count` records from `firstChild` on are the children of a folder.
    void setChildren(quint32 folder, quint32 firstChild, quint32 count);

    std::shared_ptr<const View> view(std::shared_ptr<const Order> order = {}) const;

    // Every folder with children, in the order their runs were added.
    std::vector<quint32> foldersWithChildren() const;

private:
    template <typename T>
    struct Side {
        std::vector<std::shared_ptr<SideChunk<T>>> chunks;
        size_t size = 0;
        void push(const T& item);
        SideView<T> view() const;
    };
    void appendName(std::string_view name, quint32 record);


    QString m_rootPath;
    QByteArray m_rootNativePath;
    quint64 m_rootDevice = 0;
    quint32 m_recordCount = 0;
    quint32 m_folderCount = 0;
    quint64 m_nameEnd = 0;
    std::vector<std::shared_ptr<RecordChunk>> m_records;
    std::vector<std::shared_ptr<NameChunk>> m_names;
    std::vector<std::shared_ptr<FolderChunk>> m_folders;
    Side<Range> m_ranges;
    Side<Wide> m_devices;
    Side<Wide> m_sizes;
    Side<Wide> m_fileIDs;
};
