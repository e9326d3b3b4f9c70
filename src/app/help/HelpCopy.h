#pragma once

#include "app/shell/HelpTopic.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The Help and About windows' own texts, and the Help menu's items.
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

// One item of the Help menu: its title, its key sequence (empty for none)
// and the topic it opens. A separator is an item without a title.
struct MenuItem {
    QString title;
    QString shortcut;
    std::optional<HelpTopic> topic;
    bool operator==(const MenuItem&) const = default;
};
QList<MenuItem> helpMenu();
// The keys that open Help on its welcome topic from anywhere.
QStringList helpShortcuts(); // "F1", "Ctrl+?"

} // namespace HelpCopy
