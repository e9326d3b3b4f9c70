/*
 * Decodes UTF-8 name bytes, with a flag that keeps an initial byte-order mark.
 */
#include "platform/NameBytes.h"

#include <QStringDecoder>

namespace NameBytes {

QString text(const QByteArray& name)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(name);
}

} // namespace NameBytes
