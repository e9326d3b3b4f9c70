#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One folder the duplicate scan looks in.
struct DuplicatesFolder {
    QString path;          // as it was added, not normalised
    QString name;          // its last component when added; shown and quoted in refusals
    bool included = true;  // scanned
    bool external = false; // on another volume than the home folder when added
    QString volume;        // the name of its volume when added; empty for the defaults
    bool missing = false;  // nothing was at the path when last checked
    bool operator==(const DuplicatesFolder&) const = default;

    // Downloads, Documents and Desktop under the home, included.
    static QList<DuplicatesFolder> defaults(const QString& home);
};

// What duplicates-folders.json keeps: the minimum size as "1", "10" or "100"
// and the folder list in display order.
struct DuplicatesMemory {
    QString minimum;
    QList<DuplicatesFolder> folders;
    bool operator==(const DuplicatesMemory&) const = default;

    // Compact, "minimum" first, each folder's members in declaration order,
    // "/" written "\/".
    QByteArray encode() const;
    // None unless the text is one object with both members, and every folder
    // an object with all six members of their types and an absolute path.
    // Other members are ignored.
    static std::optional<DuplicatesMemory> decode(const QByteArray& json);
};
