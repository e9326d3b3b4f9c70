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

} // namespace FileNameText
