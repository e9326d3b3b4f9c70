#include "app/ShellText.h"

#include "app/shell/HelpTopic.h"
#include "design/MenuText.h"

#include <QVariantMap>

QVariantList ShellText::helpItems() const
{
    // Menu texts follow the mnemonic rule: "Safety & Undo" keeps its ampersand.
    auto item = [](HelpTopic topic, const QString& label) {
        return QVariantMap{{QStringLiteral("topic"), toString(topic)}, {QStringLiteral("text"), MenuText::escaped(label)}};
    };
    return {
        item(HelpTopic::gettingStarted, title(HelpTopic::gettingStarted)),
        item(HelpTopic::safety, title(HelpTopic::safety)),
        item(HelpTopic::permissions, title(HelpTopic::permissions)),
        QVariantMap{{QStringLiteral("topic"), QString()}, {QStringLiteral("text"), QString()}},
        item(HelpTopic::acknowledgments, title(HelpTopic::acknowledgments)),
        item(HelpTopic::ziveLicense, ShellCopy::licenceItem()),
    };
}
