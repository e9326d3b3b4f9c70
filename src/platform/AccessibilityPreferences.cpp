/*
 * Answers each wish afresh on every call: read() collects the environment variable and the stored
 * setting as optional texts, and decide() takes the first that parseSwitch() understands.
 */
#include "platform/AccessibilityPreferences.h"
#include "platform/Preferences.h"

#include <QtGlobal>

namespace AccessibilityPreferences {

std::optional<bool> parseSwitch(const QString& text)
{
    const QString word = text.trimmed().toLower();
    if (word == u"1" || word == u"true" || word == u"yes" || word == u"on")
        return true;
    if (word == u"0" || word == u"false" || word == u"no" || word == u"off")
        return false;
    // Distinct from false, so that decide() can go on to the next source.
    return std::nullopt;
}

bool decide(const std::optional<QString>& environment, const std::optional<QString>& setting)
{
    // Unreadable text doesn't block the setting: "maybe" with setting "on" gives true, while "0"
    // with "on" gives false.
    if (environment) {
        if (const auto value = parseSwitch(*environment))
            return *value;
    }
    if (setting) {
        if (const auto value = parseSwitch(*setting))
            return *value;
    }
    return false;
}

namespace {

bool read(const char* variable, const char* key)
{
    std::optional<QString> environment;
    if (qEnvironmentVariableIsSet(variable))
        environment = qEnvironmentVariable(variable);
    std::optional<QString> setting;
    const QVariant stored = Preferences().value(QString::fromLatin1(key));
    // A setting stored as a bool becomes "true" or "false" here, which parseSwitch() accepts.
    if (stored.isValid())
        setting = stored.toString();
    return decide(environment, setting);
}

} // namespace

bool reduceMotion()
{
    return read(kReduceMotionVariable, kReduceMotionKey);
}

bool increaseContrast()
{
    return read(kIncreaseContrastVariable, kIncreaseContrastKey);
}

} // namespace AccessibilityPreferences
