/*
 * Turns the engine's JSON for one folder into a scan record, from the top level down to its child
 * entries and large files. The two row types are hashed over the same fields that their equality
 * compares, so equal rows get equal hashes.
 */
#include "engine/ZiveDiskScan.h"

ZiveDiskScan::Entry ZiveDiskScan::Entry::fromJson(const LenientJson& json)
{
    // Designated initializers must follow the order in which the struct declares its fields.
    return {
        .name = json.text("name"),
        .path = json.text("path"),
        .size = json.integer("size"),
        .isDir = json.boolean("isDir"),
        .insight = json.boolean("insight"),
        .cleanable = json.boolean("cleanable"),
        .lastAccess = json.optionalText("lastAccess"),
    };
}

ZiveDiskScan::File ZiveDiskScan::File::fromJson(const LenientJson& json)
{
    return {.name = json.text("name"), .path = json.text("path"), .size = json.integer("size")};
}

ZiveDiskScan ZiveDiskScan::fromJson(const LenientJson& json)
{
    return {
        .path = json.text("path"),
        .overview = json.boolean("overview"),
        .entries = json.records<Entry>("entries"),
        .largeFiles = json.records<File>("largeFiles"),
        .totalSize = json.integer("totalSize"),
        .totalFiles = json.integer("totalFiles"),
    };
}

Expected<ZiveDiskScan, JsonDecodeError> ZiveDiskScan::decode(const QByteArray& json)
{
    return LenientJson::decode<ZiveDiskScan>(json);
}

// An absent lastAccess and an empty one both give an empty text, so has_value() is hashed as well
// to tell them apart, as equality does.
size_t qHash(const ZiveDiskScan::Entry& entry, size_t seed)
{
    return qHashMulti(seed, entry.name, entry.path, entry.size, entry.isDir, entry.insight,
                      entry.cleanable, entry.lastAccess.has_value(), entry.lastAccess.value_or(QString()));
}

size_t qHash(const ZiveDiskScan::File& file, size_t seed)
{
    return qHashMulti(seed, file.name, file.path, file.size);
}
