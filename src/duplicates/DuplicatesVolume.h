#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// What the program knows of the volume that holds a path.
struct DuplicatesVolume {
    QString name;          // the volume's label, "External" when it has none
    bool external = false; // another device than the home folder's
    bool network = false;  // a network file system
    bool operator==(const DuplicatesVolume&) const = default;

    // The facts of the path's volume. A path that cannot be looked at gets
    // the name "External" and counts as external unless the home folder
    // cannot be looked at either.
    static DuplicatesVolume read(const QString& path);
    // The same `external` without reading the label.
    static bool isExternal(const QString& path);
    // The device number of what the path names, links followed; none when it
    // cannot be read.
    static std::optional<std::uint64_t> device(const QString& path);
};
