#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the program knows of the volume that holds a path.
struct DuplicatesVolume {
    QString name;          // the volume's label; without one startupDisk() for the home folder's, else "External"
    bool external = false; // another device than the home folder's
    bool network = false;  // a network file system
    bool operator==(const DuplicatesVolume&) const = default;

    // The facts of the path's volume. A path that cannot be looked at counts
    // as external unless the home folder cannot be looked at either.
    static DuplicatesVolume read(const QString& path);
    // The name of the home folder's volume when it has no label.
    static QString startupDisk();
    // The same `external` without reading the label.
    static bool isExternal(const QString& path);
    // The device number of what the path names, links followed; none when it
    // cannot be read.
    static std::optional<std::uint64_t> device(const QString& path);
};
