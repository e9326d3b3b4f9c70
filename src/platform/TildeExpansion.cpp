/*
 * Converts between paths with a leading tilde and full paths, working on the text without checking
 * that the path exists. expand() cuts the path at its first slash into a name and a rest, then
 * takes the home from Qt for an empty name or from the password database for a given one.
 */
#include "platform/TildeExpansion.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace TildeExpansion {

namespace {

QString homeOfUser(const QString& name)
{
    const QByteArray encoded = name.toUtf8();
    if (encoded.isEmpty() || encoded.contains('\0'))
        return {};
    // sysconf answers -1 when it has no limit to suggest; 16384 bytes are used then.
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(suggested > 0 ? suggested : 16384));
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwnam_r(encoded.constData(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_dir)
        return {};
    return QFile::decodeName(found->pw_dir);
}

} // namespace

QString expand(const QString& path)
{
    if (!path.startsWith(QLatin1Char('~')))
        return path;
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    const QString name = path.mid(1, slash < 0 ? -1 : slash - 1);
    const QString rest = slash < 0 ? QString() : path.mid(slash);
    QString home = name.isEmpty() ? QDir::homePath() : homeOfUser(name);
    if (home.isEmpty())
        return path;
    while (home.size() > 1 && home.endsWith(QLatin1Char('/')))
        home.chop(1);
    // Joining "/" and "/etc" would give "//etc".
    if (home == QLatin1String("/") && !rest.isEmpty())
        return rest;
    return home + rest;
}

QString abbreviated(const QString& path, const QString& home)
{
    if (home.isEmpty() || home == u"/")
        return path;
    if (path == home)
        return QStringLiteral("~");
    // The index is in range: the path starts with the home and is not equal to it, so it is
    // longer.
    if (path.startsWith(home) && path.at(home.size()) == QLatin1Char('/'))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

} // namespace TildeExpansion
