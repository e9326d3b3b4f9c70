#pragma once

#include <QByteArray>
#include <QString>

namespace NameBytes {

// A file name's bytes as text with every character kept, a leading
// byte-order mark included (QFile::decodeName drops it, and the text then
// names another file). Bytes that are not UTF-8 show as replacement
// characters: such a text is for display, never for finding the file again.
QString text(const QByteArray& name);

} // namespace NameBytes
