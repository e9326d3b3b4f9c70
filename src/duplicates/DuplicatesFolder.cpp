/*
 * Supplies the starting folder list and turns the remembered minimum and folders into JSON bytes
 * and back. Writing is done by hand, which fixes the member order, while reading goes through Qt's
 * JSON parser, where order does not matter. The keys spelled out in encode must stay the same as
 * those looked up in decode and folderFrom, or the program refuses its own output.
 */
#include "duplicates/DuplicatesFolder.h"

#include "system/files/JunkFile.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringView>

QList<DuplicatesFolder> DuplicatesFolder::defaults(const QString& home)
{
    QList<DuplicatesFolder> folders;
    for (const char* name : {"Downloads", "Documents", "Desktop"}) {
        DuplicatesFolder folder;
        folder.name = QString::fromLatin1(name);
        // The slash is added only when home lacks one: "/home/u" and "/home/u/" both give
        // "/home/u/Downloads", and "/" gives "/Downloads".
        folder.path = (home.endsWith(QLatin1Char('/')) ? home : home + QLatin1Char('/')) + folder.name;
        folders << folder;
    }
    return folders;
}

namespace {

// The key is written as it stands, so it must need no escaping; the quotes around the text are
// left to appendJsonString.
void appendMember(QByteArray& out, const char* key, const QString& text)
{
    out += '"';
    out += key;
    out += "\":";
    JunkFile::appendJsonString(out, text);
}

// Text must be passed as a QString: a plain char pointer converts to bool first, so it would pick
// this overload and be written as true.
void appendMember(QByteArray& out, const char* key, bool flag)
{
    out += '"';
    out += key;
    out += "\":";
    out += flag ? "true" : "false";
}

std::optional<DuplicatesFolder> folderFrom(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue path = object.value(QLatin1String("path"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue included = object.value(QLatin1String("included"));
    const QJsonValue external = object.value(QLatin1String("external"));
    const QJsonValue volume = object.value(QLatin1String("volume"));
    const QJsonValue missing = object.value(QLatin1String("missing"));
    // An absent key yields an undefined value, which fails its type test just as a wrong type
    // does; "included": 1 is a number and is refused too.
    if (!path.isString() || !name.isString() || !included.isBool() || !external.isBool() || !volume.isString()
        || !missing.isBool())
        return std::nullopt;
    // An escaped lone surrogate is no text: written back or turned into a
    // path it becomes "?", which names another folder.
    for (const QJsonValue& text : {path, name, volume})
        if (!QStringView(text.toString()).isValidUtf16())
            return std::nullopt;
    // A relative path would be scanned from wherever the program happens to
    // run: such a file was not written by us.
    if (!path.toString().startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Filled by position, so reordering the struct's fields would still compile where types match,
    // but swap path with name or one flag with another.
    return DuplicatesFolder{path.toString(), name.toString(), included.toBool(), external.toBool(),
                            volume.toString(), missing.toBool()};
}

} // namespace

QByteArray DuplicatesMemory::encode() const
{
    QByteArray out = "{";
    appendMember(out, "minimum", minimum);
    out += ",\"folders\":[";
    for (qsizetype i = 0; i < folders.size(); ++i) {
        const DuplicatesFolder& folder = folders[i];
        // Only folders after the first bring a comma, so an empty list with minimum "10" ends as
        // {"minimum":"10","folders":[]}.
        out += i == 0 ? "{" : ",{";
        appendMember(out, "path", folder.path);
        out += ',';
        appendMember(out, "name", folder.name);
        out += ',';
        appendMember(out, "included", folder.included);
        out += ',';
        appendMember(out, "external", folder.external);
        out += ',';
        appendMember(out, "volume", folder.volume);
        out += ',';
        appendMember(out, "missing", folder.missing);
        out += '}';
    }
    out += "]}";
    return out;
}

std::optional<DuplicatesMemory> DuplicatesMemory::decode(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue minimum = object.value(QLatin1String("minimum"));
    const QJsonValue folders = object.value(QLatin1String("folders"));
    if (!minimum.isString() || !folders.isArray())
        return std::nullopt;
    DuplicatesMemory memory;
    memory.minimum = minimum.toString();
    for (const QJsonValue& value : folders.toArray()) {
        std::optional<DuplicatesFolder> folder = folderFrom(value);
        // One unusable folder rejects the whole text, so a caller never gets a silently shortened
        // list.
        if (!folder)
            return std::nullopt;
        memory.folders << *folder;
    }
    return memory;
}
