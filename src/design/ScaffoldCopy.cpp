/*
 * Supplies the fixed interface words, each function returning a literal, so C++ and the QML
 * wrapper share one wording.
 */
#include "design/ScaffoldCopy.h"

namespace ScaffoldCopy {

QString failureTitle()
{
    return QStringLiteral("That didn\u2019t work");
}

QString details()
{
    return QStringLiteral("Details");
}

QString tryAgain()
{
    return QStringLiteral("Try Again");
}

QString rescan()
{
    return QStringLiteral("Rescan");
}

QString cancel()
{
    return QStringLiteral("Cancel");
}

QString checkboxValue(const QString& state)
{
    // The match is exact; "off", an empty string or any other state reads "Not selected".
    if (state == u"on")
        return QStringLiteral("Selected");
    if (state == u"mixed")
        return QStringLiteral("Mixed");
    return QStringLiteral("Not selected");
}

} // namespace ScaffoldCopy
