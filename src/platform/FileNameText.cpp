#include "platform/FileNameText.h"

#include <QStringDecoder>

namespace FileNameText {

QString shown(QByteArrayView bytes)
{
    // Stateless: bytes cut short at the end are shown, not held back for more.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(bytes);
}

QString extension(const QString& name)
{
    QString last = name;
    while (last.size() > 1 && last.endsWith(u'/'))
        last.chop(1);
    last = last.section(u'/', -1);
    const qsizetype dot = last.lastIndexOf(u'.');
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}

} // namespace FileNameText
