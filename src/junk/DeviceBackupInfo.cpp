/*
 * Gives device backup items a readable name and detail line by reading the property lists in their
 * backup folders. labels drives the work: it finds the folder behind an item, read loads
 * Info.plist and Manifest.plist through load, and sentence joins the findings into text. File
 * access goes through the two functions held in Files, so a caller can supply its own. Failures
 * travel as values, with a lack of access kept apart from other trouble because the user is told
 * something different. All items are read before the first is labelled, since calling a backup the
 * only one depends on the whole list.
 */
#include "junk/DeviceBackupInfo.h"

#include "platform/RegularFile.h"
#include "system/probes/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace DeviceBackupInfo {

namespace {

// Shown when read reports needsFullDiskAccess; labels then leaves the item's name as it was.
const QString& noAccessDetail()
{
    static const QString text = QStringLiteral("Details need Full Disk Access");
    return text;
}

const QString& unreadableDetail()
{
    static const QString text = QStringLiteral("Backup details unreadable");
    return text;
}

// The link itself, not what it leads to: a property list is read only where
// it stands.
FileStatus realStatus(const QString& path)
{
    struct stat info {};
    FileStatus status;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        // errno is taken straight after lstat, before another call can change it.
        status.error = errno;
        return status;
    }
    // A symbolic link is neither a regular file nor a folder to lstat, so load turns it down as
    // unreadable.
    status.isRegularFile = S_ISREG(info.st_mode);
    status.isFolder = S_ISDIR(info.st_mode);
    status.size = qint64(info.st_size);
    return status;
}

// Through the capped reader that follows no link and never waits on a pipe
// or a device standing where a property list should be.
int realReadAll(const QString& path, qint64 limit, QByteArray* bytes)
{
    // Cleared first, so that a failure doesn't leave the caller's earlier contents in the buffer.
    bytes->clear();
    Expected<QByteArray, RegularFile::ReadError> read = RegularFile::read(path, limit);
    if (read) {
        *bytes = std::move(*read);
        return 0;
    }
    // Zero means success to load, so a failure must not return it. Where the reader gives no code,
    // a fitting one stands in: a missing file with code 0 becomes ENOENT.
    switch (read.error().kind) {
    case RegularFile::ReadError::Kind::missing:
        return read.error().code ? read.error().code : ENOENT;
    case RegularFile::ReadError::Kind::notRegular:
        return read.error().code ? read.error().code : EINVAL;
    case RegularFile::ReadError::Kind::tooLarge:
        return EFBIG;
    case RegularFile::ReadError::Kind::unreadable:
        // Leaves the switch for the return below, which falls back to EIO.
        break;
    }
    return read.error().code ? read.error().code : EIO;
}

// Sorts an error number into the two failures that are told apart later: access that was denied,
// and anything else.
Loaded loaded(int error)
{
    return isDenied(error) ? Loaded{Loaded::Denied{}} : Loaded{Loaded::Unreadable{}};
}

// The backup folder an item stands for, or nothing when the item is no backup.
std::optional<QString> backupFolder(const QString& path)
{
    // Letter case is ignored in this test, while the property list names below must match exactly.
    if (!path.contains(QLatin1String("/MobileSync/Backup"), Qt::CaseInsensitive))
        return std::nullopt;
    // Cleaning drops a trailing slash; with it, the last component would come out empty and the
    // name test would fail.
    QString standard = QDir::cleanPath(path);
    const qsizetype slash = standard.lastIndexOf(QLatin1Char('/'));
    const QString last = standard.mid(slash + 1);
    // An item may be one of the property lists instead of the folder: ".../Backup/X/Info.plist"
    // gives ".../Backup/X". Other paths are taken as the folder itself.
    if (last == QLatin1String("Info.plist") || last == QLatin1String("Manifest.plist")
        || last == QLatin1String("Status.plist"))
        standard = slash > 0 ? standard.left(slash) : QStringLiteral("/");
    return standard;
}

} // namespace

// A default-made Files reads the real disk.
Files::Files()
    : status(realStatus)
    , readAll(realReadAll)
{
}

bool isDenied(int error)
{
    // Ordinary file permissions usually give EACCES, while macOS privacy protection gives EPERM;
    // both count as a lack of access.
    return error == EPERM || error == EACCES;
}

// Goes from status to size to contents, so a wrong kind of file or one known to be too large is
// turned down before it is read.
Loaded load(const QString& path, qint64 cap, const Files& files)
{
    const FileStatus status = files.status(path);
    // ENOTDIR means that something above the file is not a folder, so the file can't exist there
    // either.
    if (status.error == ENOENT || status.error == ENOTDIR)
        return {Loaded::Missing{}};
    if (status.error != 0)
        return loaded(status.error);
    if (status.isFolder || !status.isRegularFile)
        return {Loaded::Unreadable{}};
    // An unknown size passes; the length check after the reading then settles it.
    if (status.size && (*status.size < 0 || *status.size > cap))
        return {Loaded::Unreadable{}};

    // One byte beyond the cap tells a file that grew after the check.
    QByteArray bytes;
    if (const int error = files.readAll(path, cap + 1, &bytes); error != 0)
        return loaded(error);
    // With a cap of 100 the reader may return up to 101 bytes: exactly 100 pass, 101 are too many.
    if (bytes.size() > cap)
        return {Loaded::Unreadable{}};

    const QVariant parsed = PropertyList::parse(bytes);
    // A property list may hold an array or a single value at its top, which has no keys to look up
    // and so counts as unreadable.
    if (parsed.typeId() != QMetaType::QVariantMap)
        return {Loaded::Unreadable{}};
    return {Loaded::Dictionary{parsed.toMap()}};
}

std::optional<QString> text(const QVariantMap& dictionary, const QString& key)
{
    const auto found = dictionary.constFind(key);
    // Only real strings are accepted; a number under the key is not converted.
    if (found == dictionary.cend() || found->typeId() != QMetaType::QString)
        return std::nullopt;
    const QString value = found->toString().trimmed();
    // A value of nothing but spaces counts as absent, so callers can go on to their next key.
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

const QHash<QString, QString>& knownModels()
{
    // Built on the first call and shared afterwards. Several identifiers may carry one name, as
    // iPhone10,3 and iPhone10,6 do.
    static const QHash<QString, QString> table = {
        {QStringLiteral("iPhone10,3"), QStringLiteral("iPhone X")},
        {QStringLiteral("iPhone10,6"), QStringLiteral("iPhone X")},
        {QStringLiteral("iPhone11,2"), QStringLiteral("iPhone XS")},
        {QStringLiteral("iPhone11,4"), QStringLiteral("iPhone XS Max")},
        {QStringLiteral("iPhone11,6"), QStringLiteral("iPhone XS Max")},
        {QStringLiteral("iPhone11,8"), QStringLiteral("iPhone XR")},
        {QStringLiteral("iPhone12,1"), QStringLiteral("iPhone 11")},
        {QStringLiteral("iPhone12,3"), QStringLiteral("iPhone 11 Pro")},
        {QStringLiteral("iPhone12,5"), QStringLiteral("iPhone 11 Pro Max")},
        {QStringLiteral("iPhone12,8"), QStringLiteral("iPhone SE (2nd generation)")},
        {QStringLiteral("iPhone13,1"), QStringLiteral("iPhone 12 mini")},
        {QStringLiteral("iPhone13,2"), QStringLiteral("iPhone 12")},
        {QStringLiteral("iPhone13,3"), QStringLiteral("iPhone 12 Pro")},
        {QStringLiteral("iPhone13,4"), QStringLiteral("iPhone 12 Pro Max")},
        {QStringLiteral("iPhone14,2"), QStringLiteral("iPhone 13 Pro")},
        {QStringLiteral("iPhone14,3"), QStringLiteral("iPhone 13 Pro Max")},
        {QStringLiteral("iPhone14,4"), QStringLiteral("iPhone 13 mini")},
        {QStringLiteral("iPhone14,5"), QStringLiteral("iPhone 13")},
        {QStringLiteral("iPhone14,6"), QStringLiteral("iPhone SE (3rd generation)")},
        {QStringLiteral("iPhone14,7"), QStringLiteral("iPhone 14")},
        {QStringLiteral("iPhone14,8"), QStringLiteral("iPhone 14 Plus")},
        {QStringLiteral("iPhone15,2"), QStringLiteral("iPhone 14 Pro")},
        {QStringLiteral("iPhone15,3"), QStringLiteral("iPhone 14 Pro Max")},
        {QStringLiteral("iPhone15,4"), QStringLiteral("iPhone 15")},
        {QStringLiteral("iPhone15,5"), QStringLiteral("iPhone 15 Plus")},
        {QStringLiteral("iPhone16,1"), QStringLiteral("iPhone 15 Pro")},
        {QStringLiteral("iPhone16,2"), QStringLiteral("iPhone 15 Pro Max")},
        {QStringLiteral("iPhone17,1"), QStringLiteral("iPhone 16 Pro")},
        {QStringLiteral("iPhone17,2"), QStringLiteral("iPhone 16 Pro Max")},
        {QStringLiteral("iPhone17,3"), QStringLiteral("iPhone 16")},
        {QStringLiteral("iPhone17,4"), QStringLiteral("iPhone 16 Plus")},
    };
    return table;
}

// The exact table comes first, then the family: "iPhone15,4" gives "iPhone 15", an unlisted
// "iPhone99,1" gives just "iPhone", and a type of neither family gives nothing.
std::optional<QString> modelName(const QString& productType)
{
    const QString type = productType.trimmed();
    const auto found = knownModels().constFind(type);
    if (found != knownModels().cend())
        return *found;
    const QString lower = type.toLower();
    if (lower.startsWith(QLatin1String("iphone")))
        return QStringLiteral("iPhone");
    if (lower.startsWith(QLatin1String("ipad")))
        return QStringLiteral("iPad");
    return std::nullopt;
}

std::optional<bool> plistBool(const QVariant& value)
{
    // A key that isn't there arrives as an invalid QVariant and yields nothing, as does a number;
    // unknown thus stays distinct from false.
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// The calendar day depends on the zone: 20:00 UTC on 3 June 2024 is already "4 June 2024" in
// Sydney.
QString day(const QDateTime& date, const QTimeZone& timeZone)
{
    // Australian English abbreviations, kept here so that the text does not
    // move with the locale data of the Qt build.
    static const QStringList months = {
        QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"), QStringLiteral("Apr"),
        QStringLiteral("May"), QStringLiteral("June"), QStringLiteral("July"), QStringLiteral("Aug"),
        QStringLiteral("Sept"), QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec"),
    };
    // A zone the caller could not name reads as the machine's own.
    const QDate local = date.toTimeZone(timeZone.isValid() ? timeZone : QTimeZone::systemTimeZone()).date();
    // An invalid date stops here; past this point the month is 1 to 12, which keeps the index into
    // months within bounds.
    if (!local.isValid())
        return {};
    QString year = QString::number(local.year());
    // Short years are padded to four digits, so 987 reads "0987"; a negative year is left as it
    // is.
    if (local.year() >= 0 && year.size() < 4)
        year = year.rightJustified(4, QLatin1Char('0'));
    return QString::number(local.day()) + QLatin1Char(' ') + months.at(local.month() - 1)
        + QLatin1Char(' ') + year;
}

// With everything known, the result reads like "iPhone 15 · last backed up 4 June 2024 ·
// encrypted. This is the only backup of this device on this Mac". Unknown parts are left out along
// with their separators.
std::optional<QString> sentence(const Details& details, bool onlyBackup, const QTimeZone& timeZone)
{
    QStringList parts;
    if (details.modelName)
        parts.append(*details.modelName);
    if (details.lastBackup)
        parts.append(QStringLiteral("last backed up ") + day(*details.lastBackup, timeZone));
    // Unknown and unencrypted are both passed over in silence, so the text doesn't claim a lack of
    // encryption.
    if (details.isEncrypted.value_or(false))
        parts.append(QStringLiteral("encrypted"));
    QString result = parts.join(QStringLiteral(" \u00B7 "));
    if (onlyBackup) {
        const QString only = QStringLiteral("This is the only backup of this device on this Mac");
        result = result.isEmpty() ? only : result + QStringLiteral(". ") + only;
    }
    // Nothing known gives no value instead of an empty string, and labels stores that as the
    // item's detail.
    if (result.isEmpty())
        return std::nullopt;
    return result;
}

// Info.plist decides whether the reading succeeds; Manifest.plist only adds to it.
Read read(const QString& folder, bool fullDiskAccess, const Files& files)
{
    const Loaded info = load(folder + QStringLiteral("/Info.plist"), infoCap, files);
    const auto* dictionary = std::get_if<Loaded::Dictionary>(&info.value);
    if (!dictionary) {
        // Without Full Disk Access, a file that seems absent is put down to the lack of access;
        // with access, its absence means the backup can't be described.
        if (std::holds_alternative<Loaded::Missing>(info.value))
            return {std::nullopt, fullDiskAccess ? Failure::unreadable : Failure::needsFullDiskAccess};
        if (std::holds_alternative<Loaded::Denied>(info.value))
            return {std::nullopt, Failure::needsFullDiskAccess};
        return {std::nullopt, Failure::unreadable};
    }

    const QVariantMap& values = dictionary->values;
    Details details;
    // "Display Name" is used only when "Device Name" is absent, blank or not a string.
    details.deviceName = text(values, QStringLiteral("Device Name"));
    if (!details.deviceName)
        details.deviceName = text(values, QStringLiteral("Display Name"));
    if (const std::optional<QString> productType = text(values, QStringLiteral("Product Type")))
        details.modelName = modelName(*productType);
    if (const auto date = values.constFind(QStringLiteral("Last Backup Date"));
        date != values.cend() && date->typeId() == QMetaType::QDateTime)
        details.lastBackup = date->toDateTime();
    // The first key with usable text wins, in this order. Lower case makes identifiers that differ
    // only in letter case count as one device.
    for (const char* key : {"Target Identifier", "Unique Identifier", "UDID"}) {
        if (const std::optional<QString> identifier = text(values, QString::fromLatin1(key))) {
            details.deviceKey = identifier->toLower();
            break;
        }
    }

    // If this file can't be loaded, isEncrypted stays unset and the details from Info.plist still
    // stand.
    const Loaded manifest = load(folder + QStringLiteral("/Manifest.plist"), manifestCap, files);
    if (const auto* manifestValues = std::get_if<Loaded::Dictionary>(&manifest.value))
        details.isEncrypted = plistBool(manifestValues->values.value(QStringLiteral("IsEncrypted")));
    return {details, std::nullopt};
}

QList<SystemJunkPlan::Item> labels(const QList<SystemJunkPlan::Item>& items, bool fullDiskAccess,
                                   const QTimeZone& timeZone, const Files& files)
{
    QList<Read> reads;
    reads.reserve(items.size());
    QHash<QString, int> backupsPerDevice;
    // One item without a device identifier withdraws the "only backup" claim from the whole list,
    // since it could be a second backup of any of the others. Items that are no backup at all have
    // the same effect.
    bool everyReadIdentified = true;
    for (const SystemJunkPlan::Item& item : items) {
        Read read;
        // The local variable hides the function of the same name, hence the qualified call.
        if (const std::optional<QString> folder = backupFolder(item.path))
            read = DeviceBackupInfo::read(*folder, fullDiskAccess, files);
        if (read.details && read.details->deviceKey)
            ++backupsPerDevice[*read.details->deviceKey];
        else
            everyReadIdentified = false;
        // A Read is appended for failures too, so that the second pass can pair reads and items by
        // index.
        reads.append(read);
    }

    // Works on a copy in the same order; the caller's list is not changed.
    QList<SystemJunkPlan::Item> labelled = items;
    for (qsizetype index = 0; index < labelled.size(); ++index) {
        SystemJunkPlan::Item& item = labelled[index];
        // An item that is no backup has neither details nor a failure, so it passes through with
        // its own name and detail.
        const Read& read = reads.at(index);
        if (read.details) {
            if (read.details->deviceName)
                item.name = read.details->deviceName;
            const std::optional<QString>& key = read.details->deviceKey;
            // With three identified backups, two of device A and one of device B, only B's gets
            // the sentence.
            const bool onlyBackup = key && everyReadIdentified && backupsPerDevice.value(*key) == 1;
            item.detail = sentence(*read.details, onlyBackup, timeZone);
        } else if (read.failure == Failure::needsFullDiskAccess) {
            item.detail = noAccessDetail();
        } else if (read.failure == Failure::unreadable) {
            item.detail = unreadableDetail();
        }
    }
    return labelled;
}

} // namespace DeviceBackupInfo
