#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "diskmap/scanner/ScanTable.h"

// One scanned item and, for a folder, everything found below it. A value:
// copies are cheap and never change. A node handed out by the scanner refers
// into its scan's immutable table; a node built later (hiding an item,
// putting one back) owns its fields and children. Both kinds compare alike.
//
// A name is bytes, UTF-8 or not: `nativePath` is what every operation on the
// item goes by (open, stat, move); `path` and `name` are for showing, with
// bytes that are not UTF-8 as U+FFFD, and may name another item or none.
class SpaceMapNode {
public:
    // Every field but the children.
    struct Fields {
        QString path;              // absolute, as shown
        QByteArray nativePath;     // the path's own bytes; empty: those of `path`
        QString name;              // as listed, as shown
        qint64 allocatedBytes = 0; // on disk; a folder's includes everything counted below it
        bool isDirectory = false;
        bool isSymlink = false;    // never followed, counted as 0 bytes
        bool isPartial = false;    // its own content was not measured, or only in part
        bool isDuplicateHardLink = false; // a further link to a file already counted
        qint64 fileCount = 0;      // regular files counted in this subtree
        quint64 fileID = 0;        // inode number; 0 when not reported
        quint64 device = 0;
        double modified = 0;       // seconds since 1970 with the nanoseconds as a fraction
        bool isDataless = false;   // content held only in the cloud
        qint32 readErrno = 0;      // why the folder could not be opened or read; ETIMEDOUT when given up

        bool operator==(const Fields&) const = default;
    };

    SpaceMapNode() = default;
    explicit SpaceMapNode(Fields fields, QList<SpaceMapNode> children = {});
    // A node of a scan's table.
    SpaceMapNode(std::shared_ptr<const ScanTable::View> view, quint32 record);

    QString path() const;
    QByteArray nativePath() const;
    QString name() const;
    qint64 allocatedBytes() const;
    bool isDirectory() const;
    bool isSymlink() const;
    bool isPartial() const;
    bool isDuplicateHardLink() const;
    qint64 fileCount() const;
    quint64 fileID() const;
    quint64 device() const;
    double modified() const;
    bool isDataless() const;
    qint32 readErrno() const;

    qsizetype childCount() const;
    SpaceMapNode child(qsizetype index) const;
    QList<SpaceMapNode> children() const;

    Fields fields() const;

    // All fourteen fields (the path both as shown and as bytes), children
    // element by element and recursively.
    bool operator==(const SpaceMapNode& other) const;

private:
    struct Owned {
        Fields fields;
        QList<SpaceMapNode> children;
    };
    static bool equal(const SpaceMapNode& a, const SpaceMapNode& b, bool pathsFollowEqualParents);
    bool inTable() const { return m_view != nullptr; }

    std::shared_ptr<const Owned> m_owned;
    std::shared_ptr<const ScanTable::View> m_view;
    quint32 m_record = 0;
};
