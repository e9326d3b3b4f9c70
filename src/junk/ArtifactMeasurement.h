#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One rebuildable folder of a developer project (build output, dependency
// caches, a virtual environment), as the developer-artifact scan measures it.
// System Junk offers these beside its own findings.
struct ArtifactMeasurement {
    QString path;        // the folder itself
    QString projectPath; // the project it belongs to
    QString kind;        // the folder's kind by name: "node_modules", ".venv", "target" ...
    double bytes = 0;
    std::optional<QDateTime> lastModified;
    bool operator==(const ArtifactMeasurement&) const = default;
};
