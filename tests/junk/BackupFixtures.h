#pragma once

#include "JunkTestSupport.h"
#include "system/probes/PropertyList.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <variant>
#include <vector>

// Device backup folders as the platform writes them, with real property
// lists in either of their two encodings.
namespace BackupFixtures {

enum class Encoding { xml, binary };

// One property-list value of a fixture dictionary.
using Value = std::variant<QString, bool, qint64, QDateTime>;
using Entries = std::vector<std::pair<const char*, Value>>;

inline QByteArray encode(const Entries& entries, Encoding encoding)
{
    QVariantMap dictionary;
    for (const auto& [key, value] : entries) {
        const QVariant item = std::visit([](const auto& v) { return QVariant::fromValue(v); }, value);
        dictionary.insert(QString::fromUtf8(key), item);
    }
    return encoding == Encoding::xml ? PropertyList::toXml(dictionary) : PropertyList::toBinary(dictionary);
}

// <home>/Library/Application Support/MobileSync/Backup/<folder>
inline QString backupFolder(const QString& home, const QString& folder)
{
    return home + QStringLiteral("/Library/Application Support/MobileSync/Backup/") + folder;
}

inline void writePlist(const QString& path, const Entries& entries, Encoding encoding)
{
    JunkTestSupport::writeBytes(path, encode(entries, encoding));
}

// A backup folder with its Info.plist, a Manifest.plist when `manifest` is
// not empty, and a data file so that the folder is more than its labels.
inline QString writeBackup(const QString& home, const QString& folder, const Entries& info,
                           const Entries& manifest, Encoding encoding)
{
    const QString path = backupFolder(home, folder);
    writePlist(path + QStringLiteral("/Info.plist"), info, encoding);
    if (!manifest.empty())
        writePlist(path + QStringLiteral("/Manifest.plist"), manifest, encoding);
    JunkTestSupport::writeBytes(path + QStringLiteral("/00/00a1b2"), QByteArray(4096, 'd'));
    return path;
}

} // namespace BackupFixtures
