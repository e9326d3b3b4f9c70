#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the Dev Artifacts screen: the build-output folders of one
// project, or that project's ".venv" alone.
struct ProjectArtifact {
    QString projectName;  // the project folder's name
    QString projectPath;
    QStringList kinds;    // the folders' kinds, sorted
    QString path;         // the folders' paths, sorted, joined by "\n": the row's identity
    double bytes = 0;     // their allocated bytes together
    std::optional<QDateTime> lastModified; // the newest of the folders' dates
    bool isSelected = false;
    QHash<QString, double> pathBytes; // each folder's bytes

    bool operator==(const ProjectArtifact&) const = default;

    const QString& id() const { return path; }
    QStringList paths() const { return path.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    // The project's path with `home` (the runtime's home by default) written
    // as "~"; only a whole leading folder counts ("/home/u2" is not in
    // "/home/u").
    QString displayProjectPath() const;
    QString displayProjectPath(const QString& home) const;
};
