#pragma once

#include "design/DomainTints.h"
#include "junk/rules/JunkCategory.h"

// The colour of a System Junk category, through the design system's tints by
// name.
namespace JunkTints {

inline ColorToken tint(JunkCategory category)
{
    return DomainTints::junkCategoryTint(toString(category));
}

} // namespace JunkTints
