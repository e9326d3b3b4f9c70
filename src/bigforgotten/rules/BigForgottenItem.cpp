/*
 * Pairs each shown path of a row with its own bytes, encoding the shown text wherever no bytes
 * were stored.
 */
#include "bigforgotten/rules/BigForgottenItem.h"

#include <QFile>

namespace BigForgotten {

QByteArray ItemPath::bytes() const
{
    return native.isEmpty() ? QFile::encodeName(path) : native;
}

QList<ItemPath> Candidate::paths() const
{
    QList<ItemPath> all;
    all.reserve(1 + otherLinks.size());
    all.append({primaryPath, primaryNative});
    // A shorter otherLinksNative is tolerated: a missing entry becomes empty bytes, which bytes()
    // then derives from the path.
    for (qsizetype i = 0; i < otherLinks.size(); ++i)
        all.append({otherLinks.at(i), i < otherLinksNative.size() ? otherLinksNative.at(i) : QByteArray()});
    return all;
}

} // namespace BigForgotten
