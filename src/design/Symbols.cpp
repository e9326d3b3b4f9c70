/*
 * Forwards QML's family and glyph lookups to SymbolTable, calling FontTokens::loadBundled on
 * construction, before any lookup.
 */
#include "design/Symbols.h"

#include "design/FontTokens.h"
#include "design/SymbolTable.h"

Symbols::Symbols(QObject* parent) : QObject(parent)
{
    FontTokens::loadBundled();
}

QString Symbols::family() const
{
    return SymbolTable::fontFamily();
}

QString Symbols::glyph(const QString& symbolName) const
{
    return SymbolTable::glyph(symbolName);
}
