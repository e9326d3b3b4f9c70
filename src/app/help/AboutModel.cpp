/*
 * Answers the About window's constant properties by forwarding to the shared help texts; the
 * version number comes from a compile-time macro.
 */
#include "app/help/AboutModel.h"

#include "app/help/HelpCopy.h"
#include "app/shell/HelpCatalog.h"

QString AboutModel::windowTitle() const
{
    return HelpCopy::aboutTitle();
}

QString AboutModel::name() const
{
    return HelpCopy::programName();
}

QString AboutModel::version() const
{
    return HelpCopy::versionLine(QStringLiteral(LARKSPAN_VERSION));
}

QString AboutModel::credits() const
{
    return HelpCatalog::creditSentence();
}
