/*
 * Runs two system tools through a runner the caller can replace and reads their text output.
 * isEnrolled() and the extension parser work on plain strings, so they can be used without running
 * a tool; the readers add the command line and the timeout. The extension listing is returned as
 * raw text, which listsExtension() parses anew on each call.
 */
#include "startup/StartupProbes.h"

#include "engine/EngineText.h"

namespace StartupProbes {

bool isEnrolled(const QString& output)
{
    for (const QString& line : EngineText::nonEmptyLines(output)) {
        const QString lower = line.toLower();
        // Both words must be on the same line: "MDM enrollment: Yes (User Approved)" counts, while
        // "Enrolled via DEP: No" followed by another line with ": Yes" does not.
        if (lower.contains(QLatin1String("enroll")) && lower.contains(QLatin1String(": yes")))
            return true;
    }
    return false;
}

QList<SystemExtension> extensions(const QString& output)
{
    QList<SystemExtension> found;
    for (const QString& line : EngineText::nonEmptyLines(output)) {
        // The split keeps empty fields, so a blank column between two others still counts and the
        // later indexes do not shift.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 4)
            continue;
        const QString teamID = EngineText::trimBlanks(fields.at(2));
        if (teamID == QLatin1String("teamID"))
            continue;
        // The version follows the identifier after a space: "com.example.filter (1.0/1)" gives
        // "com.example.filter".
        const QStringList pieces = fields.at(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.isEmpty())
            continue;
        found.append({teamID, pieces.first()});
    }
    return found;
}

bool listsExtension(const QString& output, const std::optional<QString>& bundleID,
                    const std::optional<QString>& teamID)
{
    const QString bundle = bundleID.value_or(QString()).trimmed();
    const QString team = teamID.value_or(QString()).trimmed();
    // With neither identifier no row could match, so the output is not parsed.
    if (bundle.isEmpty() && team.isEmpty())
        return false;
    for (const SystemExtension& extension : extensions(output)) {
        // The team alone is enough, even when the bundle identifiers differ. The emptiness test
        // keeps a blank team from matching a row whose own team field is blank.
        if (!team.isEmpty() && team == extension.teamID)
            return true;
        // The added dot keeps the match on a whole component: "com.example.app" accepts
        // "com.example.app.filter" but not "com.example.apple".
        if (!bundle.isEmpty()
            && (extension.bundleID == bundle || extension.bundleID.startsWith(bundle + QLatin1Char('.'))))
            return true;
    }
    return false;
}

bool readEnrolled(const StartupTools::Runner& run)
{
    const LaunchctlRunner::Result result =
        run(QStringLiteral("/usr/bin/profiles"),
            {QStringLiteral("status"), QStringLiteral("-type"), QStringLiteral("enrollment")},
            StartupTools::kTimeoutSeconds);
    return isEnrolled(result.output);
}

QString readExtensionList(const StartupTools::Runner& run)
{
    return run(QStringLiteral("/usr/bin/systemextensionsctl"), {QStringLiteral("list")},
               StartupTools::kTimeoutSeconds)
        .output;
}

bool requiresApproval(const QString& plistPath)
{
    Q_UNUSED(plistPath);
    return false;
}

} // namespace StartupProbes
