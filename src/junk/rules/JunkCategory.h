#pragma once

#include <QString>

#include <array>
#include <optional>

// The nine kinds of System Junk, in the order the plan shows them. The
// persisted text of each is its case name.
enum class JunkCategory {
    userCaches,
    appCaches,
    systemCaches,
    userLogs,
    systemLogs,
    trash,
    developer,
    installers,
    deviceBackups,
};

inline constexpr std::array<JunkCategory, 9> kAllJunkCategories = {
    JunkCategory::userCaches, JunkCategory::appCaches,  JunkCategory::systemCaches,
    JunkCategory::userLogs,   JunkCategory::systemLogs, JunkCategory::trash,
    JunkCategory::developer,  JunkCategory::installers, JunkCategory::deviceBackups,
};

QString toString(JunkCategory category);
std::optional<JunkCategory> junkCategoryFromString(const QString& text);
