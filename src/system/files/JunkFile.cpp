/*
 * Reads and replaces small files as whole byte arrays, and quotes text for JSON that is put
 * together by hand. A read keeps absence apart from failure, and a failed write passes on its
 * stage, so callers can tell the cases apart.
 */
#include "system/files/JunkFile.h"

#include "platform/SafeFileWrite.h"

#include <cstdio>

#include <QFile>

namespace JunkFile {

Expected<std::optional<QByteArray>, Failure> readIfPresent(const QString& url)
{
    QFile file(url);
    if (!file.exists())
        return std::optional<QByteArray>();
    if (!file.open(QIODevice::ReadOnly))
        return unexpected(Failure{Failure::Stage::read, file.errorString()});
    QByteArray bytes = file.readAll();
    // readAll() hands back what it got even when it stops midway, so the error is asked for
    // afterwards. Without this a partial read would pass for the whole file.
    if (file.error() != QFileDevice::NoError)
        return unexpected(Failure{Failure::Stage::read, file.errorString()});
    return std::optional<QByteArray>(std::move(bytes));
}

Expected<Done, Failure> replace(const QByteArray& bytes, const QString& url)
{
    const auto written = SafeFileWrite::replaceInOwnFolder(url, bytes);
    if (!written) {
        const bool folder = written.error().stage == SafeFileWrite::Failure::Stage::createFolder;
        return unexpected(
            Failure{folder ? Failure::Stage::createFolder : Failure::Stage::write, written.error().detail()});
    }
    return Done{};
}

void appendJsonString(QByteArray& out, const QString& text)
{
    out += '"';
    // Goes by UTF-8 bytes: those of a multi-byte character are all 0x80 or above, so they match no
    // case and are copied unchanged.
    for (const char ch : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '/': out += "\\/"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(c));
                out += escape;
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

} // namespace JunkFile
