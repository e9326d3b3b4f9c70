/*
 * Copies an earlier data folder and a short list of settings into this program's own places, then
 * records that it was done. migrateOnce works through the Preferences object, while
 * migrateConfined edits the property list below the given home directly; both share
 * copyApplicationSupport. The path checks use kindOf, which never follows a link, and what already
 * exists at the destination wins over the earlier copy. The marker is tested first and written
 * last.
 */
#include "app/LegacyMigration.h"

#include "platform/ProgramIdentity.h"
#include "platform/Preferences.h"
#include "system/probes/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantMap>

#include <sys/stat.h>
#include <unistd.h>

namespace LegacyMigration {

namespace {

const QString kSupport = QStringLiteral("/Library/Application Support");
const QString kPreferences = QStringLiteral("/Library/Preferences");

enum class Kind { missing, folder, file, link, other };

// Uses lstat, so a link is reported as a link even when it points to a folder. An lstat failure of
// any sort reads as missing.
Kind kindOf(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return Kind::missing;
    if (S_ISLNK(info.st_mode))
        return Kind::link;
    if (S_ISDIR(info.st_mode))
        return Kind::folder;
    if (S_ISREG(info.st_mode))
        return Kind::file;
    return Kind::other;
}

// True when no existing component of `path` from `home` down is a link (or
// anything but a folder): writing there stays under the home.
bool staysUnder(const QString& home, const QString& path)
{
    const QString root = QDir::cleanPath(home);
    const QString target = QDir::cleanPath(path);
    // Both paths are cleaned first, so ".." parts cannot fool the prefix test. The added slash
    // keeps "/home/ab" from passing as a path under "/home/a".
    if (!target.startsWith(root + QLatin1Char('/')))
        return false;
    QString walked = root;
    for (const QString& part : target.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += QLatin1Char('/') + part;
        const Kind kind = kindOf(walked);
        // Nothing exists from here down, so the rest of the path cannot hold a link.
        if (kind == Kind::missing)
            return true;
        if (kind != Kind::folder)
            return false;
    }
    return true;
}

// Copies one entry (a folder with everything inside it) to a destination
// that does not exist yet. Links are recreated with their own text; other
// special files are skipped.
void copyEntry(const QString& from, const QString& to)
{
    switch (kindOf(from)) {
    case Kind::link: {
        char buffer[4096];
        const ssize_t length = ::readlink(QFile::encodeName(from).constData(), buffer, sizeof buffer);
        // readlink adds no terminator and cuts long text without an error. A length that fills the
        // whole buffer may be a cut one, so such a link is not recreated.
        if (length > 0 && std::size_t(length) < sizeof buffer)
            (void)::symlink(QByteArray(buffer, int(length)).constData(), QFile::encodeName(to).constData());
        return;
    }
    case Kind::file:
        if (kindOf(to) == Kind::missing)
            QFile::copy(from, to);
        return;
    case Kind::folder: {
        // mkdir makes one level only, so the parent must already exist; the recursion ensures this
        // by making each folder before its entries.
        if (kindOf(to) != Kind::missing || !QDir().mkdir(to))
            return;
        const QStringList entries = QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                         QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& entry : entries)
            copyEntry(from + QLatin1Char('/') + entry, to + QLatin1Char('/') + entry);
        return;
    }
    case Kind::missing:
    case Kind::other:
        return;
    }
}

QVariantMap readDictionary(const QString& path)
{
    const QVariant value = PropertyList::readFile(path);
    // A missing file and one that holds something else both give an empty map; isDictionaryFile
    // tells an empty dictionary from these.
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

bool isDictionaryFile(const QString& path)
{
    return PropertyList::readFile(path).typeId() == QMetaType::QVariantMap;
}

} // namespace

const QStringList& preferenceKeys()
{
    static const QStringList keys{QStringLiteral("showMenuBarHUD"), QStringLiteral("statusInterval"),
                                  QStringLiteral("ziveBinaryPath")};
    return keys;
}

QString markerKey()
{
    return QStringLiteral("larkspan.migratedFromVesk");
}

QString earlierBundleIdentifier()
{
    return QStringLiteral("app.vesk.Vesk");
}

QString earlierDataFolder(const QString& home)
{
    return QDir::cleanPath(home) + kSupport + QStringLiteral("/Vesk");
}

QString dataFolder(const QString& home)
{
    return QDir::cleanPath(home) + kSupport + QLatin1Char('/') + ProgramIdentity::name();
}

QString earlierPreferencesFile(const QString& home)
{
    return QDir::cleanPath(home) + kPreferences + QLatin1Char('/') + earlierBundleIdentifier() +
           QStringLiteral(".plist");
}

QString ownPreferencesFile(const QString& home)
{
    return QDir::cleanPath(home) + kPreferences + QLatin1Char('/') + ProgramIdentity::bundleIdentifier() +
           QStringLiteral(".plist");
}

void copyApplicationSupport(const QString& home)
{
    const QString earlier = earlierDataFolder(home);
    // A link in place of the earlier folder is not a folder here, so nothing is copied from behind
    // it.
    if (kindOf(earlier) != Kind::folder)
        return;
    const QString own = dataFolder(home);
    if (!staysUnder(home, own))
        return;
    if (kindOf(own) == Kind::missing) {
        // Only the parent is created, because copyEntry needs the destination itself to be absent.
        // The path is walked again since more of it exists now than at the first check.
        if (!QDir().mkpath(QDir::cleanPath(home) + kSupport) || !staysUnder(home, own))
            return;
        copyEntry(earlier, own);
        return;
    }
    if (kindOf(own) != Kind::folder)
        return;
    const QDir source(earlier);
    if (!source.isReadable())
        return;
    const QStringList entries =
        source.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString target = own + QLatin1Char('/') + entry;
        // Folders are not merged: when both sides have an entry of the same name, nothing inside
        // the earlier one is looked at.
        if (kindOf(target) == Kind::missing)
            copyEntry(earlier + QLatin1Char('/') + entry, target);
    }
}

void copyPreferences(const QString& home, Preferences& defaults)
{
    const QString file = earlierPreferencesFile(home);
    if (!isDictionaryFile(file))
        return;
    const QVariantMap earlier = readDictionary(file);
    for (const QString& key : preferenceKeys()) {
        // A setting this program already has is kept, whatever the earlier file says.
        if (defaults.value(key).isValid())
            continue;
        const auto found = earlier.constFind(key);
        if (found != earlier.constEnd() && found->isValid())
            defaults.setValue(key, *found);
    }
    defaults.sync();
}

void migrateOnce(const QString& home, Preferences& defaults)
{
    if (defaults.boolValue(markerKey(), false))
        return;
    copyApplicationSupport(home);
    copyPreferences(home, defaults);
    // Set after both copies, so a run cut short before this point starts over at the next launch
    // and leaves alone what is already in place.
    defaults.setBool(markerKey(), true);
    defaults.sync();
}

void migrateConfined(const QString& home)
{
    const QString ownFile = ownPreferencesFile(home);
    QVariantMap own = readDictionary(ownFile);
    const QVariant marker = own.value(markerKey());
    // Only a real Bool counts as the marker; a number 1 or the text "true" lets the migration run
    // again.
    if (marker.typeId() == QMetaType::Bool && marker.toBool())
        return;

    copyApplicationSupport(home);

    const QString earlierFile = earlierPreferencesFile(home);
    if (isDictionaryFile(earlierFile)) {
        const QVariantMap earlier = readDictionary(earlierFile);
        for (const QString& key : preferenceKeys()) {
            if (!own.contains(key) && earlier.contains(key))
                own.insert(key, earlier.value(key));
        }
    }
    // The map still holds the other keys read from the file, so they are written back together
    // with the copied settings and the marker.
    own.insert(markerKey(), true);
    // Written inside the fixture home only: a link at the file or at a folder
    // on the way is refused, never written through.
    PropertyList::writeFile(home, ownFile, own);
}

} // namespace LegacyMigration
