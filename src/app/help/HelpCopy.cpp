/*
 * Holds the fixed wording of the Help and About windows in one place, along with the shortcut
 * strings, each built anew for its caller.
 */
#include "app/help/HelpCopy.h"

namespace HelpCopy {

QString windowTitle() { return QStringLiteral("Help"); }
QString sidebarTitle() { return QStringLiteral("Help"); }
QString sidebarSubtitle() { return QStringLiteral("How to use Larkspan"); }
QString searchPrompt() { return QStringLiteral("Search help"); }
QString noMatches() { return QStringLiteral("No matching topics"); }
QString copy() { return QStringLiteral("Copy"); }
QString showFeature(const QString& featureTitle) { return QStringLiteral("Show ") + featureTitle; }

QString aboutTitle() { return QStringLiteral("About Larkspan"); }
QString programName() { return QStringLiteral("Larkspan"); }
// The literal's trailing space is the only separator: "0.1.0" gives "Version 0.1.0".
QString versionLine(const QString& version) { return QStringLiteral("Version ") + version; }

QStringList helpShortcuts()
{
    return {QStringLiteral("F1"), QStringLiteral("Ctrl+?")};
}

} // namespace HelpCopy
