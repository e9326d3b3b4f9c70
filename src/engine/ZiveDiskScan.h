#pragma once

#include "engine/LenientJson.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

// The engine's analysis of one folder: its children and its largest files.
struct ZiveDiskScan {
    struct Entry {
        QString name;
        QString path;
        qint64 size = 0; // bytes
        bool isDir = false;
        bool insight = false;
        bool cleanable = false;
        std::optional<QString> lastAccess; // absent differs from empty

        const QString& id() const { return path; }
        static Entry fromJson(const LenientJson& json);
        bool operator==(const Entry&) const = default;
    };

    struct File {
        QString name;
        QString path;
        qint64 size = 0;

        const QString& id() const { return path; }
        static File fromJson(const LenientJson& json);
        bool operator==(const File&) const = default;
    };

    QString path;
    bool overview = false;
    QList<Entry> entries;
    QList<File> largeFiles;
    qint64 totalSize = 0;
    qint64 totalFiles = 0;

    // Fails only when the JSON is unreadable or its top level is not an object.
    static Expected<ZiveDiskScan, JsonDecodeError> decode(const QByteArray& json);
    static ZiveDiskScan fromJson(const LenientJson& json);

    bool operator==(const ZiveDiskScan&) const = default;
};

size_t qHash(const ZiveDiskScan::Entry& entry, size_t seed = 0);
size_t qHash(const ZiveDiskScan::File& file, size_t seed = 0);
