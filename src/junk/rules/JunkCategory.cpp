/*
 * Turns a junk category into its fixed text and back, with the reader searching the writer's own
 * texts so that the two agree.
 */
#include "junk/rules/JunkCategory.h"

QString toString(JunkCategory category)
{
    switch (category) {
    case JunkCategory::userCaches: return QStringLiteral("userCaches");
    case JunkCategory::appCaches: return QStringLiteral("appCaches");
    case JunkCategory::systemCaches: return QStringLiteral("systemCaches");
    case JunkCategory::userLogs: return QStringLiteral("userLogs");
    case JunkCategory::systemLogs: return QStringLiteral("systemLogs");
    case JunkCategory::trash: return QStringLiteral("trash");
    case JunkCategory::developer: return QStringLiteral("developer");
    case JunkCategory::installers: return QStringLiteral("installers");
    case JunkCategory::deviceBackups: return QStringLiteral("deviceBackups");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<JunkCategory> junkCategoryFromString(const QString& text)
{
    // A category absent from this array could be written but not read back. The match is exact:
    // "trash" is found, "Trash" gives no value.
    for (JunkCategory category : kAllJunkCategories) {
        if (toString(category) == text)
            return category;
    }
    return std::nullopt;
}
