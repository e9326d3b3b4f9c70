#pragma once

#include "JunkTestSupport.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

// Device backup folders as the platform writes them, with real property
// lists in either of their two encodings.
namespace BackupFixtures {

enum class Encoding { xml, binary };

// One property-list value of a fixture dictionary.
using Value = std::variant<QString, bool, qint64, QDateTime>;
using Entries = std::vector<std::pair<const char*, Value>>;

inline plist_t node(const Value& value)
{
    if (const auto* text = std::get_if<QString>(&value))
        return plist_new_string(text->toUtf8().constData());
    if (const auto* flag = std::get_if<bool>(&value))
        return plist_new_bool(*flag ? 1 : 0);
    if (const auto* number = std::get_if<qint64>(&value))
        return plist_new_uint(uint64_t(*number));
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
    const qint64 ms = reference.msecsTo(std::get<QDateTime>(value));
    return plist_new_date(int32_t(ms / 1000), int32_t((ms % 1000) * 1000));
}

inline QByteArray encode(const Entries& entries, Encoding encoding)
{
    std::unique_ptr<void, void (*)(void*)> dict(plist_new_dict(),
                                                [](void* p) { plist_free(static_cast<plist_t>(p)); });
    for (const auto& [key, value] : entries)
        plist_dict_set_item(static_cast<plist_t>(dict.get()), key, node(value));
    char* raw = nullptr;
    uint32_t length = 0;
    if (encoding == Encoding::xml)
        plist_to_xml(static_cast<plist_t>(dict.get()), &raw, &length);
    else
        plist_to_bin(static_cast<plist_t>(dict.get()), &raw, &length);
    QByteArray bytes(raw, qsizetype(length));
    std::free(raw);
    return bytes;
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
