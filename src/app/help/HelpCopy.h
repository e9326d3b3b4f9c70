#pragma once

#include <QString>
#include <QStringList>

// The Help and About windows' own texts, and the keys that open Help.
namespace HelpCopy {

QString windowTitle();    // "Help"
QString sidebarTitle();   // "Help"
QString sidebarSubtitle(); // "How to use Larkspan"
QString searchPrompt();   // "Search help"
QString noMatches();      // "No matching topics"
QString copy();           // "Copy"
// "Show " followed by the feature's title.
QString showFeature(const QString& featureTitle);

QString aboutTitle();     // "About Larkspan"
QString programName();    // "Larkspan"
QString versionLine(const QString& version); // "Version 0.1.0"

// The keys that open Help on its welcome topic from anywhere.
QStringList helpShortcuts(); // "F1", "Ctrl+?"

} // namespace HelpCopy
