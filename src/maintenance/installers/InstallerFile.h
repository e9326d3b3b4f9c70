#pragma once

#include "platform/FileIdentity.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One leftover installer file (a disk image, package, archive ...) found at
// the top of one of the folders the installer scanner searches.
struct InstallerFile {
    QString name; // the file's name with its extension
    QString path;
    QString source; // the name of the folder it was found in ("Downloads")
    double bytes = 0; // the room it takes on disk (FileStorageTraits::countedBytes)
    std::optional<QDateTime> modified;
    bool isSelected = false;
    // The file as the scan found it (device, inode, type and birth time): the
    // move takes only that file.
    std::optional<FileIdentity> identity;

    // Paths are unique: every file comes from the listing of one folder.
    const QString& id() const { return path; }

    // The text after the last full stop of the name; empty when there is
    // none, when the name ends in a full stop or when the only full stop
    // starts the name (".pkg" is a hidden file, not an extension).
    QString nameExtension() const;

    // The folder that holds the file, with the runtime's home (or `home`)
    // written as "~" when it is a whole leading folder of it.
    QString displayPath() const;
    QString displayPath(const QString& home) const;

    bool operator==(const InstallerFile&) const = default;
};
