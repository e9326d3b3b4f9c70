#pragma once

#include <QString>

#include <variant>

// How a keep rule chooses the copies to keep in each group; the rest are
// ticked (DuplicateRules).
struct DuplicateKeepRule {
    // Latest modification time.
    struct Newest {
        bool operator==(const Newest&) const = default;
    };
    // Earliest modification time.
    struct Oldest {
        bool operator==(const Oldest&) const = default;
    };
    // Fewest characters in the path.
    struct ShortestPath {
        bool operator==(const ShortestPath&) const = default;
    };
    // Copies at or under the folder the user chose.
    struct Folder {
        QString path;
        bool operator==(const Folder&) const = default;
    };

    std::variant<Newest, Oldest, ShortestPath, Folder> value = Newest{};

    static DuplicateKeepRule newest() { return {Newest{}}; }
    static DuplicateKeepRule oldest() { return {Oldest{}}; }
    static DuplicateKeepRule shortestPath() { return {ShortestPath{}}; }
    static DuplicateKeepRule folder(const QString& path) { return {Folder{path}}; }

    bool operator==(const DuplicateKeepRule&) const = default;
};
