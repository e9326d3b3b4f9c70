/*
 * Cleans and splits paths as plain text, without asking the file system about them. resolved()
 * does the cleaning, after a quick test that returns already clean paths unchanged; standardized()
 * puts the current folder in front of a relative path and then relies on it. The other functions
 * take the text as it comes and do not clean it first.
 */
#include "platform/LexicalPath.h"

#include <QByteArray>
#include <QDir>
#include <QStringList>

namespace LexicalPath {

namespace {

// Absolute, with no empty, "." or ".." component and no trailing slash: the
// answer is the text itself. Most paths asked about are already so, and
// rules ask about the same path many times.
bool isResolved(const QString& path)
{
    const qsizetype n = path.size();
    if (n == 0 || path.at(0) != QLatin1Char('/'))
        return false;
    if (n == 1)
        return true;
    if (path.at(n - 1) == QLatin1Char('/'))
        return false;
    const QChar* text = path.constData();
    qsizetype start = 1;
    // i runs up to n so that the end of the text closes the last component just as a slash would.
    // For /a/.. the loop reaches i = 5 with start = 3, finds length 2 and two dots, and answers
    // false.
    for (qsizetype i = 1; i <= n; ++i) {
        if (i < n && text[i] != QLatin1Char('/'))
            continue;
        const qsizetype length = i - start;
        if (length == 0 || (text[start] == QLatin1Char('.') && (length == 1 || (length == 2 && text[start + 1] == QLatin1Char('.')))))
            return false;
        start = i + 1;
    }
    return true;
}

} // namespace

QString resolved(const QString& path)
{
    if (isResolved(path))
        return path;
    QStringList kept;
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept.append(part);
    }
    return QLatin1Char('/') + kept.join(QLatin1Char('/'));
}

QString standardized(const QString& path)
{
    if (path.isEmpty())
        return path;
    // resolved() alone would place a relative path under the root: a/b would become /a/b.
    return resolved(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {};
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return {};
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

QString lastComponent(const QString& path)
{
    const QString trimmed = path.size() > 1 && path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
    const QString name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? trimmed : name;
}

} // namespace LexicalPath
