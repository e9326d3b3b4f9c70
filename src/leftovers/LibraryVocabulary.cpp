/*
 * Holds the fixed tables of Library folders and name suffixes, and the small tests that take a
 * file name apart. The folder table combined with libraryRootPaths gives the places to search, and
 * the path guard uses the same pair to accept a location, so a change to either affects both. stem
 * cuts one suffix, after which isHostToken can recognise a per-machine ending.
 */
#include "leftovers/LibraryVocabulary.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "system/runtime/LarkspanRuntime.h"

namespace AppLeftovers {

namespace {

// ASCII ranges are spelled out because QChar's own digit test also accepts digits of other
// scripts.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// True for empty text, so both callers check the length first.
bool allHex(QStringView text)
{
    for (QChar c : text) {
        if (!isHexDigit(c))
            return false;
    }
    return true;
}

} // namespace

const QList<LibraryFolder>& libraryFolders()
{
    // The two flags are personal, then needsFullDiskAccess. The order is the order of the search,
    // and the directory strings are compared literally elsewhere, so renaming one here also
    // changes its flags in the orphan search.
    static const QList<LibraryFolder> folders = {
        {QStringLiteral("Application Support"), QStringLiteral("Application Support"), true, false},
        {QStringLiteral("Caches"), QStringLiteral("Caches"), false, false},
        {QStringLiteral("Preferences"), QStringLiteral("Preferences"), true, false},
        {QStringLiteral("Logs"), QStringLiteral("Logs"), false, false},
        {QStringLiteral("Saved Application State"), QStringLiteral("Saved State"), true, false},
        {QStringLiteral("Containers"), QStringLiteral("Containers"), true, true},
        {QStringLiteral("Group Containers"), QStringLiteral("Group Containers"), true, true},
        {QStringLiteral("HTTPStorages"), QStringLiteral("HTTP Storage"), false, false},
        {QStringLiteral("WebKit"), QStringLiteral("WebKit storage"), false, false},
        {QStringLiteral("Cookies"), QStringLiteral("Cookies"), true, false},
        {QStringLiteral("LaunchAgents"), QStringLiteral("Launch Agents"), false, false},
        {QStringLiteral("LaunchDaemons"), QStringLiteral("Launch Daemons"), false, false},
        {QStringLiteral("PrivilegedHelperTools"), QStringLiteral("Privileged Helpers"), false, false},
        {QStringLiteral("Logs/DiagnosticReports"), QStringLiteral("Diagnostics"), false, false},
        {QStringLiteral("Internet Plug-Ins"), QStringLiteral("Internet Plug-Ins"), false, false},
    };
    return folders;
}

// Each suffix has a single dot, at its start, so no two can end the same name and the order does
// not alter the result.
const QStringList& nameSuffixes()
{
    static const QStringList suffixes = {
        QStringLiteral(".savedState"), QStringLiteral(".binarycookies"), QStringLiteral(".plist"),
        QStringLiteral(".appex"),      QStringLiteral(".xpc"),           QStringLiteral(".app"),
        QStringLiteral(".log"),        QStringLiteral(".ips"),           QStringLiteral(".crash"),
        QStringLiteral(".diag"),       QStringLiteral(".bundle"),
    };
    return suffixes;
}

QStringList libraryRootPaths(const QString& home)
{
    QStringList roots{SystemJunkClassifier::normalize(home + QStringLiteral("/Library"), home)};
    // A fixture home removes the system-wide root, which confines both the searches and the
    // accepted Library locations to that home.
    if (!LarkspanRuntime::fixtureHome())
        roots.append(QStringLiteral("/Library"));
    return roots;
}

// "com.acme.editor.app.plist" becomes "com.acme.editor.app": the function returns after one cut
// and does not look at the new ending. A name that is nothing but a suffix, such as ".plist",
// gives an empty stem.
QString stem(const QString& name)
{
    // The suffixes are ASCII: an ending that lower-cases to one is those very
    // ASCII letters in some case, so the cut falls on whole characters.
    for (const QString& suffix : nameSuffixes()) {
        if (name.size() >= suffix.size() && name.endsWith(suffix, Qt::CaseInsensitive)) {
            // Qt ignores case through Unicode folding, where the long s (U+017F) equals "s", so a
            // match may hold non-ASCII letters. Such an ending is not cut.
            bool ascii = true;
            for (qsizetype i = name.size() - suffix.size(); i < name.size(); ++i)
                ascii = ascii && name.at(i).unicode() < 128;
            if (ascii)
                return name.left(name.size() - suffix.size());
        }
    }
    return name;
}

bool isUUID(const QString& text)
{
    // Empty pieces are kept so that a doubled or trailing hyphen changes the count or leaves a
    // piece of the wrong length.
    const QStringList pieces = text.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    static const int lengths[] = {8, 4, 4, 4, 12};
    if (pieces.size() != 5)
        return false;
    for (int i = 0; i < 5; ++i) {
        if (pieces.at(i).size() != lengths[i] || !allHex(pieces.at(i)))
            return false;
    }
    return true;
}

bool isHostToken(const QString& text)
{
    return isUUID(text) || (text.size() == 12 && allHex(text));
}

} // namespace AppLeftovers
