/*
 * Builds the text that names a developer, trimming both inputs first so that blank ones count as
 * missing.
 */
#include "system/probes/StartupSigner.h"

QString StartupSigner::developerLine(const QString& name, const QString& teamID)
{
    const QString trimmedName = name.trimmed();
    const QString trimmedTeam = teamID.trimmed();
    if (!trimmedName.isEmpty()) {
        // With team "AB12", "Acme (AB12)" stays unchanged and "Acme" becomes "Acme (AB12)".
        if (!trimmedTeam.isEmpty()
            && !trimmedName.contains(QLatin1Char('(') + trimmedTeam + QLatin1Char(')')))
            return trimmedName + QStringLiteral(" (") + trimmedTeam + QLatin1Char(')');
        return trimmedName;
    }
    if (!trimmedTeam.isEmpty())
        return trimmedTeam;
    return QStringLiteral("Signed");
}
