/*
 * Turns the JSON of two command-line tools into disk records and health verdicts; it builds
 * argument lists but starts neither tool. fromLsblk filters the listing and reads one sequence
 * number per kept disk from the block folder. smartctlArguments takes a bare kernel name, the form
 * kept in Disk::device, because it puts "/dev/" in front itself. fromSmartctl then weighs the
 * tool's JSON against its exit status, the JSON verdict coming first.
 */
#include "platform/DiskInventory.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace DiskInventory {

namespace {

// An empty file, a negative number or other text yields nothing, and fromLsblk then drops the
// disk. The plus sign is refused separately because toLongLong would accept "+5" as 5.
std::optional<qint64> sequence(const QString& blockFolder, const QString& device)
{
    QFile file(blockFolder + QLatin1Char('/') + device + QStringLiteral("/diskseq"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(64).trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < 0 || text.startsWith('+'))
        return std::nullopt;
    return number;
}

QString textOf(const QJsonValue& value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

} // namespace

// A disk with an empty transport counts as internal unless it is marked removable.
bool Disk::isInternal() const
{
    return !removable && transport.compare(QLatin1String("usb"), Qt::CaseInsensitive) != 0;
}

QStringList lsblkArguments()
{
    return {QStringLiteral("-J"), QStringLiteral("-b"), QStringLiteral("-d"), QStringLiteral("-o"),
            QStringLiteral("NAME,TYPE,MODEL,TRAN,SIZE,RM")};
}

std::optional<QList<Disk>> fromLsblk(const QByteArray& json, const QString& blockFolder)
{
    // A kernel name never holds a path separator; anything else is not read.
    static const QRegularExpression plainName(QStringLiteral("\\A[A-Za-z0-9_-]+\\z"));
    static const QRegularExpression leftOut(QStringLiteral("\\A(loop|zram|ram|sr)[0-9]*\\z"));

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue devices = document.object().value(QStringLiteral("blockdevices"));
    if (!devices.isArray())
        return std::nullopt;
    QList<Disk> disks;
    for (const QJsonValue& entry : devices.toArray()) {
        // One entry that is no object fails the whole listing, while an object that is merely
        // unsuitable is skipped below.
        if (!entry.isObject())
            return std::nullopt;
        const QJsonObject device = entry.toObject();
        const QString kernelName = textOf(device.value(QStringLiteral("name")));
        // The name becomes part of a path in sequence(), so plainName has to pass before that
        // call.
        if (textOf(device.value(QStringLiteral("type"))) != QLatin1String("disk")
            || !plainName.match(kernelName).hasMatch() || leftOut.match(kernelName).hasMatch())
            continue;
        const std::optional<qint64> number = sequence(blockFolder, kernelName);
        if (!number)
            continue;
        Disk disk;
        disk.device = kernelName;
        disk.name = QStringLiteral("disk") + QString::number(*number);
        disk.model = textOf(device.value(QStringLiteral("model")));
        disk.transport = textOf(device.value(QStringLiteral("tran")));
        const QJsonValue size = device.value(QStringLiteral("size"));
        // The size may be a JSON string or a number; text that does not convert, or a missing
        // value, gives 0.
        disk.size = size.isString() ? size.toString().toLongLong() : size.toInteger(0);
        const QJsonValue removable = device.value(QStringLiteral("rm"));
        // Accepts true, "1" and 1 as removable; any other form counts as not removable.
        disk.removable = removable.isBool() ? removable.toBool()
                                            : (removable.toString() == QLatin1String("1") || removable.toInteger(0) == 1);
        disks.append(disk);
    }
    return disks;
}

QStringList smartctlArguments(const QString& device)
{
    return {QStringLiteral("-j"), QStringLiteral("-H"), QStringLiteral("-n"), QStringLiteral("standby"),
            QStringLiteral("/dev/") + device};
}

SmartVerdict fromSmartctl(const QByteArray& json, int exitStatus, bool administrator)
{
    constexpr int kNotOpenedOrAsleep = 1 << 1;
    constexpr int kReportsFailing = 1 << 3;
    // Bytes that do not parse give an empty object, so the exit status alone decides from there.
    const QJsonObject answer = QJsonDocument::fromJson(json).object();
    // The verdict stands whatever else the status says: it carries flags
    // about attributes and logs as well.
    const QJsonValue passed = answer.value(QStringLiteral("smart_status")).toObject().value(QStringLiteral("passed"));
    if (passed.isBool())
        return passed.toBool() ? SmartVerdict::passed : SmartVerdict::failing;
    // A negative status is kept out of the bit tests: -1 has every bit set and would read as
    // failing. Status 10 (8 + 2) is failing, since this test precedes the one for bit 1.
    if (exitStatus >= 0 && (exitStatus & kReportsFailing))
        return SmartVerdict::failing;
    if (exitStatus < 0 || !(exitStatus & kNotOpenedOrAsleep))
        return SmartVerdict::none;
    static const QRegularExpression asleep(QStringLiteral("\\bDevice is in \\S+ mode\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    // The first message that matches either test decides; with no match the answer is none.
    for (const QJsonValue& message : answer.value(QStringLiteral("smartctl")).toObject().value(QStringLiteral("messages")).toArray()) {
        const QString text = message.toObject().value(QStringLiteral("string")).toString();
        if (asleep.match(text).hasMatch())
            return SmartVerdict::asleep;
        // For an administrator "Operation not permitted" does not point to missing privileges, so
        // the search goes on.
        if (text.contains(QLatin1String("Permission denied"))
            || (!administrator && text.contains(QLatin1String("Operation not permitted"))))
            return SmartVerdict::needsPrivileges;
    }
    return SmartVerdict::none;
}

} // namespace DiskInventory
