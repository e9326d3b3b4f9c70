/*
 * Passes QML's strings to the DomainTints lookups and holds no state. Typed results go through
 * toString, because QML receives names rather than C++ values; sessionSymbol needs no conversion,
 * as its result is returned as it comes.
 */
#include "design/Tints.h"

#include "design/DomainTints.h"

QString Tints::memoryPressureTone(const QString& pressure) const
{
    return toString(DomainTints::memoryPressureTone(pressure));
}

QString Tints::sessionSymbol(const QString& command) const
{
    return DomainTints::sessionSymbol(command);
}

QString Tints::sessionTint(const QString& command) const
{
    return toString(DomainTints::sessionTint(command));
}

QString Tints::deletionTone(const QString& status) const
{
    return toString(DomainTints::deletionTone(status));
}

QString Tints::junkCategoryTint(const QString& category) const
{
    return toString(DomainTints::junkCategoryTint(category));
}

QString Tints::installerTint(const QString& fileName) const
{
    return toString(DomainTints::installerTint(fileName));
}
