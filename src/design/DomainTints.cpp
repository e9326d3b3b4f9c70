/*
 * Picks a tone, symbol name or colour token for a text through a chain of comparisons that ends in
 * a default, so an unknown name still gets a result. The functions keep no state and do not call
 * one another. They differ over letter case: pressure words, deletion statuses and file extensions
 * are normalised first, while commands and junk categories must match exactly.
 */
#include "design/DomainTints.h"

#include "platform/FileNameText.h"

namespace DomainTints {

PillTone memoryPressureTone(const QString& pressure)
{
    const QString word = pressure.toLower();
    if (word == u"warn" || word == u"warning")
        return PillTone::warn;
    if (word == u"critical")
        return PillTone::bad;
    if (word == u"normal")
        return PillTone::ok;
    return PillTone::neutral;
}

// "clean" gives the sparkles, but "Clean" falls through to the clock.
QString sessionSymbol(const QString& command)
{
    if (command == u"clean")
        return QStringLiteral("sparkles");
    if (command == u"uninstall")
        return QStringLiteral("trash");
    if (command == u"purge")
        return QStringLiteral("shippingbox");
    if (command == u"installer")
        return QStringLiteral("arrow.down.circle");
    if (command == u"optimize")
        return QStringLiteral("wand.and.stars");
    if (command == u"duplicates")
        return QStringLiteral("doc.on.doc");
    return QStringLiteral("clock.arrow.circlepath");
}

// Tests the same commands as `sessionSymbol`. A new command belongs in both, or it gets its own
// symbol with the default indigo.
ColorToken sessionTint(const QString& command)
{
    if (command == u"clean")
        return ColorToken::blue;
    if (command == u"uninstall")
        return ColorToken::pink;
    if (command == u"purge")
        return ColorToken::orange;
    if (command == u"installer")
        return ColorToken::teal;
    if (command == u"optimize")
        return ColorToken::purple;
    if (command == u"duplicates")
        return ColorToken::accent;
    return ColorToken::indigo;
}

PillTone deletionTone(const QString& status)
{
    const QString word = status.toUpper();
    if (word == u"SKIPPED")
        return PillTone::muted;
    if (word == u"FAILED")
        return PillTone::bad;
    if (word == u"TRASHED")
        return PillTone::info;
    // Unlike the pressure tone, the default here is `ok`, so a new status that means trouble needs
    // its own test above.
    return PillTone::ok;
}

// Of the cache categories, "systemCaches" has its own colour; the others share the final blue.
ColorToken junkCategoryTint(const QString& category)
{
    if (category == u"systemCaches")
        return ColorToken::indigo;
    if (category == u"userLogs" || category == u"systemLogs")
        return ColorToken::pink;
    if (category == u"trash")
        return ColorToken::purple;
    if (category == u"developer")
        return ColorToken::teal;
    if (category == u"installers")
        return ColorToken::orange;
    if (category == u"deviceBackups")
        return ColorToken::yellow;
    return ColorToken::blue; // the caches ("userCaches", "appCaches") and any other name
}

ColorToken installerTint(const QString& fileName)
{
    // The comparisons expect the extension without its dot. Upper-casing makes "tool.pkg" and
    // "TOOL.PKG" both orange.
    const QString extension = FileNameText::extension(fileName).toUpper();
    if (extension == u"PKG" || extension == u"MPKG")
        return ColorToken::orange;
    if (extension == u"XIP")
        return ColorToken::purple;
    if (extension == u"ZIP")
        return ColorToken::indigo;
    if (extension == u"ISO")
        return ColorToken::pink;
    return ColorToken::teal;
}

} // namespace DomainTints
