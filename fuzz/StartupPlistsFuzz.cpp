// Feeds arbitrary bytes to the reading of a launchd property list (XML or
// binary) and every rule that works on what it reads: kind, owner, orphan
// test, signing target, actions and the launchctl command lists. Nothing may
// crash, hang or trip a sanitizer, and no command list may carry a label
// outside the safe set or leave the user's own domain.
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupRules.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

const QString kHome = QStringLiteral("/Users/u");
const QString kPath = QStringLiteral("/Users/u/Library/LaunchAgents/com.example.fuzz.plist");

// Letters, digits, ".", "_", "-" and the target's "/" separators.
bool plainTarget(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u'-' || u == u'/';
        if (!allowed)
            return false;
    }
    return !text.isEmpty();
}

// Every argument but the property list itself (which goes as a whole
// argument, never through a shell) is a verb or a plain target.
void check(const std::optional<StartupItems::CommandList>& commands, const QString& plist)
{
    if (!commands)
        return;
    if (!StartupItems::Rules::staysInUserDomain(*commands))
        std::abort();
    for (const QStringList& arguments : *commands) {
        for (const QString& argument : arguments) {
            if (argument == plist)
                continue;
            if (!plainTarget(argument) || argument.startsWith(QLatin1String("gui/501/com.apple.")))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    namespace R = StartupItems::Rules;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const StartupItems::Parsed parsed = R::parse(bytes, kPath);
    if (parsed.label.isEmpty())
        std::abort();

    const QList<StartupItems::App> apps{
        {QStringLiteral("Tool"), QStringLiteral("com.example"), QStringLiteral("/Applications/Tool.app"), QStringLiteral("TEAM")},
    };
    const auto team = [](const QString& program) -> std::optional<QString> {
        return program.size() % 2 ? std::optional(QStringLiteral("TEAM")) : std::nullopt;
    };
    const StartupItems::Rules::Owner owner = R::owner(parsed, apps, team);
    const auto exists = [](const QString& path) { return path.size() % 3 == 0; };
    StartupItems::Policy policy;
    policy.kind = R::kind(kPath, kHome, parsed.label);
    policy.label = parsed.label;
    policy.plistPath = kPath;
    policy.home = kHome;
    policy.orphaned = R::isOrphaned(parsed, apps, owner.method, exists);
    policy.broken = parsed.program && !exists(*parsed.program);
    (void)R::actions(policy);
    (void)R::signingTarget(parsed.program.value_or(QString()), parsed.arguments,
                           [](const QString& path) { return path.endsWith(QLatin1String(".app")); });
    check(R::disableCommands(501, parsed.label), QString());
    check(R::enableCommands(501, parsed.label, kPath, kHome), kPath);
    if (parsed.program)
        check(R::enableCommands(501, parsed.label, *parsed.program, kHome), *parsed.program);
    return 0;
}
