/*
 * Passes the listing and adding of login items to the login-item script and turns its answers into
 * typed results. Both calls ask runsNothing() first, then run a named script function and hand a
 * script error on unchanged; list() also parses the text that comes back.
 */
#include "startup/LoginItemsScripting.h"

#include "startup/SystemEventsLoginItems.h"
#include "system/runtime/LarkspanRuntime.h"

namespace LoginItemsScripting {

namespace {

// Fixture homes and tests never drive the session's login items.
bool runsNothing()
{
    return LarkspanRuntime::currentDoubles().has_value() || LarkspanRuntime::isRunningUnitTests();
}

} // namespace

Expected<QList<StartupItems::LoginItem>, ScriptError> list()
{
    if (runsNothing())
        return QList<StartupItems::LoginItem>();
    const Expected<QString, ScriptError> answer = SystemEventsLoginItems::run(QStringLiteral("listItems"), {});
    if (!answer)
        return unexpected(answer.error());
    return SystemEventsLoginItems::parse(*answer);
}

Expected<Done, ScriptError> add(const StartupItems::LoginItem& item)
{
    if (runsNothing())
        return Done{};
    const Expected<QString, ScriptError> answer =
        SystemEventsLoginItems::run(QStringLiteral("addItem"), {item.path, item.hidden});
    if (!answer)
        return unexpected(answer.error());
    // The text of the answer is dropped; that the script succeeded is enough here.
    return Done{};
}

} // namespace LoginItemsScripting
