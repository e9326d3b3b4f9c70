#pragma once

#include "platform/FileIdentity.h"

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
    // The folders' absolute paths, sorted: exactly what a move takes (a
    // line feed is a legal name byte, so they are never joined into one text).
    QStringList paths;
    double bytes = 0;     // their allocated bytes together
    std::optional<QDateTime> lastModified; // the newest of the folders' dates
    bool isSelected = false;
    QHash<QString, double> pathBytes; // each folder's bytes
    // Each folder as the scan found it: a folder found in its place at the
    // move is another one, and stays.
    QHash<QString, FileIdentity> pathIdentities;

    bool operator==(const ProjectArtifact&) const = default;

    // The row's identity: its first folder, which no other row lists.
    QString id() const { return paths.value(0); }

    // The project's path with `home` (the runtime's home by default) written
    // as "~"; only a whole leading folder counts ("/home/u2" is not in
    // "/home/u").
    QString displayProjectPath() const;
    QString displayProjectPath(const QString& home) const;
};
