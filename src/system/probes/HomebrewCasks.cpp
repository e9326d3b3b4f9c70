/*
 * Answers which cask an application belongs to by looking its path up in a catalogue of known
 * bundles. A scan walks each Caskroom folder, records every bundle it finds under several paths
 * and its name, then adds the tokens that brew prints. The process-wide catalogue is built by the
 * first lookup under a mutex, and callers get their own copy of it. A lookup goes from the
 * strongest evidence to the weakest: exact path, resolved path, bundle name, then a token guessed
 * from the name.
 */
#include "system/probes/HomebrewCasks.h"

#include "platform/ChildProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>

namespace HomebrewCasks {

namespace {

// Catalogue keys and lookups both pass through here, so different spellings of one path compare
// equal: "/Applications/./Foo.app/" becomes "/Applications/Foo.app". The clean-up is textual and
// leaves symbolic links as they are.
QString standardised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The path with symbolic links resolved, or the path itself when it cannot be.
QString resolved(const QString& path)
{
    // canonicalFilePath gives an empty string for a path that does not exist, dangling links
    // included.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return standardised(canonical.isEmpty() ? path : canonical);
}

// Cleaning first drops a trailing slash, which would otherwise make the file name of
// "/Applications/Foo.app/" empty.
QString lastComponent(const QString& path)
{
    return QFileInfo(QDir::cleanPath(path)).fileName();
}

void collectApps(const QString& folder, QStringList& found)
{
    // Hidden entries are skipped: the default filter leaves them out.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System,
                                   QDir::Name);
    // QDir::System also lists links whose target is gone, so a dangling "Foo.app" link is still
    // found.
    for (const QFileInfo& entry : entries) {
        // The suffix test is case-sensitive and comes first, so a linked bundle counts. Other
        // linked folders are not entered, which keeps a link cycle from recursing for ever.
        if (entry.suffix() == QLatin1String("app"))
            found.append(entry.filePath());
        else if (entry.isDir() && !entry.isSymLink())
            collectApps(entry.filePath(), found);
    }
}

struct ProcessCatalog {
    QMutex lock; // held for the whole first scan, the brew run included
    bool loaded = false;
    Catalog cached;
};

ProcessCatalog& processCatalog()
{
    static ProcessCatalog state;
    return state;
}

} // namespace

Locations Locations::standard()
{
    Locations locations;
    // Both folders are scanned, and on a shared key the later one replaces the earlier. For brew
    // the order works the other way: the first executable wins.
    locations.caskrooms = {QStringLiteral("/opt/homebrew/Caskroom"),
                           QStringLiteral("/usr/local/Caskroom")};
    locations.brewExecutables = {QStringLiteral("/opt/homebrew/bin/brew"),
                                 QStringLiteral("/usr/local/bin/brew")};
    locations.home = QDir::homePath();
    return locations;
}

std::optional<QString> token(const QString& appPath) { return token(appPath, catalog()); }

std::optional<QString> token(const QString& appPath, const Catalog& catalog)
{
    if (const auto hit = catalog.byPath.constFind(standardised(appPath));
        hit != catalog.byPath.constEnd())
        return *hit;
    // Catches an application reached through a link whose target is catalogued.
    if (const auto hit = catalog.byPath.constFind(resolved(appPath));
        hit != catalog.byPath.constEnd())
        return *hit;
    // The name match ignores the folder, so a bundle moved elsewhere is still recognised.
    const QString name = lastComponent(appPath).toLower();
    if (const auto hit = catalog.byName.constFind(name); hit != catalog.byName.constEnd())
        return *hit;
    // "My Tool.app" becomes "my tool.app", "my tool" and then "my-tool", which is returned only if
    // it is a known token.
    QString guess = name;
    guess.remove(QStringLiteral(".app"), Qt::CaseInsensitive);
    guess = guess.toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
    if (catalog.tokens.contains(guess))
        return guess;
    return std::nullopt;
}

Catalog catalog()
{
    ProcessCatalog& state = processCatalog();
    const QMutexLocker locker(&state.lock);
    if (!state.loaded) {
        state.cached = scan(Locations::standard());
        // Set whatever the scan found, so an empty catalogue is kept too and brew is not run
        // again.
        state.loaded = true;
    }
    // The copy is made before the locker releases the mutex.
    return state.cached;
}

Catalog scan(const Locations& locations)
{
    Catalog result;
    for (const QString& caskroom : locations.caskrooms) {
        const QDir room(caskroom);
        if (!room.exists())
            continue;
        const QStringList entries =
            room.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
        for (const QString& entry : entries) {
            // Without QDir::Hidden the listing already leaves out names
            // beginning with ".", as it must.
            result.tokens.insert(entry);
            // The entry's folder name is the token, and bundles may lie at any depth below it,
            // such as inside a version folder.
            for (const QString& bundle : apps(room.filePath(entry))) {
                const QString name = lastComponent(bundle);
                result.byPath.insert(standardised(bundle), entry);
                result.byPath.insert(resolved(bundle), entry);
                result.byName.insert(name.toLower(), entry);
                // Destinations are recorded without checking that they exist.
                for (const QString& destination : applicationDestinations(name, locations.home))
                    result.byPath.insert(standardised(destination), entry);
            }
        }
    }

    for (const QString& executable : locations.brewExecutables) {
        const QFileInfo info(executable);
        if (!info.isFile() || !info.isExecutable())
            continue;
        // A failed run leaves the tokens learnt from the Caskroom folders in place.
        if (const std::optional<QStringList> listed = brewCasks(executable, locations.brewTimeLimit)) {
            for (const QString& listedToken : *listed)
                result.tokens.insert(listedToken);
        }
        // Only one brew is run; the next is not tried even when this run failed.
        break;
    }
    return result;
}

QStringList apps(const QString& folder)
{
    QStringList found;
    if (QFileInfo(folder).isDir())
        collectApps(folder, found);
    return found;
}

QStringList applicationDestinations(const QString& bundleName, const QString& home)
{
    return {QStringLiteral("/Applications/") + bundleName,
            home + QStringLiteral("/Applications/") + bundleName};
}

std::optional<QStringList> brewCasks(const QString& executable, std::chrono::milliseconds timeLimit)
{
    ChildProcess::Request request;
    request.program = executable;
    request.arguments = {QStringLiteral("list"), QStringLiteral("--cask")};
    request.environment = QStringList{
        QStringLiteral("HOMEBREW_NO_ENV_HINTS=1"),
        QStringLiteral("HOMEBREW_NO_AUTO_UPDATE=1"),
        QStringLiteral("PATH=/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin"),
    };
    request.timeout = timeLimit;
    const ChildProcess::Result result = ChildProcess::run(request);
    // A successful run that prints nothing gives an empty list instead, so callers can tell it
    // from a failure.
    if (!result.launched || result.timedOut || result.cancelled || result.crashed
        || result.exitStatus != 0)
        return std::nullopt;

    // Every line-break character ends a line.
    static const QRegularExpression lineBreaks(QStringLiteral("[\\n\\x{000B}\\f\\r\\x{0085}\\x{2028}\\x{2029}]"));
    QStringList tokens;
    const QStringList lines = QString::fromUtf8(result.standardOutput).split(lineBreaks, Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Trims spaces and tabs only: for "  foo" and a tab, start stops at 2 and end at 5,
        // leaving "foo". A line of blanks ends with start equal to end and is dropped.
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && (line.at(start) == QLatin1Char(' ') || line.at(start) == QLatin1Char('\t')))
            ++start;
        while (end > start && (line.at(end - 1) == QLatin1Char(' ') || line.at(end - 1) == QLatin1Char('\t')))
            --end;
        if (end > start)
            tokens.append(line.mid(start, end - start));
    }
    return tokens;
}

} // namespace HomebrewCasks
