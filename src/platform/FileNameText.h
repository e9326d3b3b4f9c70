#pragma once

#include <QByteArrayView>
#include <QString>

// A file name is bytes: any but "/" and NUL, UTF-8 or not. Operations on a
// file go by those bytes; text is only for showing them.
namespace FileNameText {

// A name or path as shown: its bytes read as UTF-8, each sequence that is
// not UTF-8 shown as U+FFFD, a leading byte-order mark kept (QFile::decodeName
// and QString::fromUtf8 drop it, so "\xEF\xBB\xBFa" would show as "a").
// Lossy: never turn the text back into a path.
QString shown(QByteArrayView bytes);

// The text after the last full stop of a name's last component; empty when
// there is none, when the name ends in a full stop or when the only full stop
// starts the name (".pkg" is a hidden file, not an extension).
QString extension(const QString& name);

} // namespace FileNameText
