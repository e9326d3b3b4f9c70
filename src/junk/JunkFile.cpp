/*
 * Reads and replaces whole files, turning each failure into a stage and a text for the caller. A
 * missing file is a success with no value, distinct from an existing empty file, which gives an
 * empty byte array.
 */
#include "junk/JunkFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace JunkFile {

Expected<std::optional<QByteArray>, Failure> readIfPresent(const QString& url)
{
    QFile file(url);
    if (!file.exists())
        return std::optional<QByteArray>();
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(Failure{Failure::Stage::read, file.errorString()});
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return unexpected(Failure{Failure::Stage::read, file.errorString()});
    return std::optional<QByteArray>(std::move(bytes));
}

// QSaveFile writes to a temporary file and renames it at commit, so a failure before that leaves
// the old contents in place.
Expected<Done, Failure> replace(const QByteArray& bytes, const QString& url)
{
    const QString folder = QFileInfo(url).absolutePath();
    if (!QDir().mkpath(folder))
        return unexpected(Failure{Failure::Stage::createFolder, folder});
    QSaveFile file(url);
    if (!file.open(QIODevice::WriteOnly))
        return unexpected(Failure{Failure::Stage::write, file.errorString()});
    if (file.write(bytes) != bytes.size() || !file.commit())
        return unexpected(Failure{Failure::Stage::write, file.errorString()});
    return Done{};
}

} // namespace JunkFile
