#pragma once

#include "engine/LenientJson.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// Returns the kernel's memory-pressure level (1 normal, 2 warn, 4 critical),
// or nothing when it cannot be read.
using MemoryPressureReader = std::function<std::optional<std::int32_t>()>;

// One snapshot of the computer as the engine's "status" command reports it.
// Every field has a default; only a top level that is not an object fails.
struct ZiveStatus {
    struct Hardware {
        QString model;
        QString cpuModel;
        QString totalRam;
        QString diskSize;
        QString osVersion;
        QString refreshRate;

        static Hardware fromJson(const LenientJson& json);
        bool operator==(const Hardware&) const = default;
    };

    struct CPU {
        double usage = 0;
        QList<double> perCore;
        bool perCoreEstimated = false;
        double load1 = 0;
        double load5 = 0;
        double load15 = 0;
        qint64 coreCount = 0;
        qint64 logicalCpu = 0;
        qint64 pCoreCount = 0;
        qint64 eCoreCount = 0;

        static CPU fromJson(const LenientJson& json);
        bool operator==(const CPU&) const = default;
    };

    struct GPU {
        QString name;
        double usage = 0;
        double memoryUsed = 0; // in the engine's unit
        double memoryTotal = 0;
        qint64 coreCount = 0;
        QString note;

        const QString& id() const { return name; }
        static GPU fromJson(const LenientJson& json);
        bool operator==(const GPU&) const = default;
    };

    struct Memory {
        quint64 used = 0;
        quint64 total = 0;
        quint64 available = 0;
        double usedPercent = 0;
        quint64 swapUsed = 0;
        quint64 swapTotal = 0;
        quint64 cached = 0;
        QString pressure = QStringLiteral("unknown");

        // Trimmed of white space at both ends; "unknown" when nothing is left.
        // Letter case is kept.
        static QString pressureWord(const QString& text);
        // "Normal", "Warning", "Critical", "Unknown", or another word capitalised.
        QString pressureLabel() const;

        static Memory fromJson(const LenientJson& json);
        bool operator==(const Memory&) const = default;
    };

    struct Disk {
        // A disk without a usable mount point counts as the root volume.
        QString mount = QStringLiteral("/");
        QString device;
        quint64 used = 0;
        quint64 total = 0;
        double usedPercent = 0;
        QString fstype;
        bool external = false;
        QString smartStatus;
        quint64 purgeable = 0;

        const QString& id() const { return mount; }
        static Disk fromJson(const LenientJson& json);
        bool operator==(const Disk&) const = default;
    };

    struct DiskIO {
        double readRate = 0; // megabytes per second
        double writeRate = 0;

        static DiskIO fromJson(const LenientJson& json);
        bool operator==(const DiskIO&) const = default;
    };

    struct Network {
        QString name;
        double rxRateMbs = 0; // megabytes per second
        double txRateMbs = 0;
        QString ip;

        const QString& id() const { return name; }
        static Network fromJson(const LenientJson& json);
        bool operator==(const Network&) const = default;
    };

    struct NetworkHistory {
        QList<double> rxHistory;
        QList<double> txHistory;

        static NetworkHistory fromJson(const LenientJson& json);
        bool operator==(const NetworkHistory&) const = default;
    };

    struct Proxy {
        bool enabled = false;
        QString type;
        QString host;

        static Proxy fromJson(const LenientJson& json);
        bool operator==(const Proxy&) const = default;
    };

    struct Battery {
        double percent = 0;
        QString status;
        QString timeLeft;
        QString health;
        qint64 cycleCount = 0;
        qint64 capacity = 0;

        // "87.0-412": the percent in its shortest exact form, always with a
        // fractional part, then the cycle count.
        QString id() const;
        static Battery fromJson(const LenientJson& json);
        bool operator==(const Battery&) const = default;
    };

    struct Thermal {
        double cpuTemp = 0; // degrees Celsius
        double gpuTemp = 0;
        double batteryTemp = 0;
        qint64 fanSpeed = 0; // revolutions per minute
        qint64 fanCount = 0;
        double systemPower = 0; // watts
        double adapterPower = 0;
        double batteryPower = 0;

        static Thermal fromJson(const LenientJson& json);
        bool operator==(const Thermal&) const = default;
    };

    struct ProcessSample {
        qint64 pid = 0;
        qint64 ppid = 0;
        QString name;
        QString command;
        double cpu = 0;    // percent
        double memory = 0; // percent
        quint64 memoryBytes = 0;

        qint64 id() const { return pid; }
        static ProcessSample fromJson(const LenientJson& json);
        bool operator==(const ProcessSample&) const = default;
    };

    struct ProcessAlert {
        qint64 pid = 0;
        QString name;
        QString command;
        double cpu = 0;
        double threshold = 0;
        QString window;
        QString status;

        qint64 id() const { return pid; }
        static ProcessAlert fromJson(const LenientJson& json);
        bool operator==(const ProcessAlert&) const = default;
    };

    QString collectedAt;
    QString host;
    QString platform;
    QString uptime;
    quint64 uptimeSeconds = 0;
    quint64 procs = 0;
    Hardware hardware;
    qint64 healthScore = 0;
    QString healthScoreMsg;
    CPU cpu;
    QList<GPU> gpu;
    Memory memory;
    QList<Disk> disks;
    quint64 trashSize = 0;
    bool trashApprox = false;
    DiskIO diskIo;
    QList<Network> network;
    NetworkHistory networkHistory;
    Proxy proxy;
    QList<Battery> batteries;
    Thermal thermal;
    QList<ProcessSample> topProcesses;
    QList<ProcessAlert> processAlerts;

    // Decoding. The runner hands over the engine's JSON; fails only when it
    // is not JSON or its top level is not an object.
    static Expected<ZiveStatus, JsonDecodeError> decode(const QByteArray& json);
    static ZiveStatus fromJson(const LenientJson& json);

    // What Live Status shows in fixture mode instead of running the engine:
    // all defaults and one busy process.
    static const ZiveStatus& fixtureSample();

    // Readings.

    // The first disk at "/" or "/System/Volumes/Data", else the first internal
    // one, else the first; none without disks.
    std::optional<Disk> bootDisk() const;
    // The first interface moving data, else the first; none without interfaces.
    std::optional<Network> primaryInterface() const;
    // A copy whose memory pressure is the word for the reader's level.
    ZiveStatus applyingKernelPressure(const MemoryPressureReader& read) const;
    // applyingKernelPressure() outside fixture mode; with a fixture home the
    // snapshot keeps its own word and the reader is not called.
    ZiveStatus applyingMeasuredPressure(const std::optional<QString>& fixtureHome,
                                        const MemoryPressureReader& read) const;
    // The finding of a health message ("Headline: A, B") to show: the most
    // severe known finding, an unknown one ahead of all known ones.
    static std::optional<QString> worstFinding(const QString& message);

    bool operator==(const ZiveStatus&) const = default;
};
