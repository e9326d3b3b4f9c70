#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One leftover installer file (a disk image, package, archive ...) found in
// the user's folders.
struct InstallerFile {
    QString name; // the file's name with its extension
    QString path;
    QString source;
    double bytes = 0;
    std::optional<QDateTime> modified;
    bool isSelected = false;

    // The text after the last full stop of the name; empty when there is
    // none, when the name ends in a full stop or when the only full stop
    // starts the name (".pkg" is a hidden file, not an extension).
    QString nameExtension() const;

    bool operator==(const InstallerFile&) const = default;
};
