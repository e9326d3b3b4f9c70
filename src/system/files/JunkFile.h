#pragma once

#include "platform/Expected.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The small files System Junk keeps beside other programs' data (the skip
// list, the history files): read whole, replaced whole in one step. A file
// that exists but cannot be read is reported, never taken for a missing one,
// so that no caller replaces data it could not see.
namespace JunkFile {

struct Failure {
    enum class Stage { read, createFolder, write };
    Stage stage = Stage::write;
    QString detail; // the file system's own text, for logs
};

// The file's bytes; nullopt when there is no file at `url`.
Expected<std::optional<QByteArray>, Failure> readIfPresent(const QString& url);

// Creates the folder with its missing parents, then writes the bytes aside
// and puts them in place, so readers see the old file or the new one
// (SafeFileWrite: never through a link at the file or at its folder, and
// only over a regular file).
Expected<Done, Failure> replace(const QByteArray& bytes, const QString& url);

// Appends `text` as a JSON string in the history files' own form: "/" is
// escaped, as those files have always been written (QJsonDocument never does).
void appendJsonString(QByteArray& out, const QString& text);

} // namespace JunkFile
