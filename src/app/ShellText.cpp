/*
 * Builds the shell texts that take more than a plain forward: the Help menu's entries by group,
 * and the texts whose wording depends on SystemSettings::available().
 */
#include "app/ShellText.h"

#include "app/shell/HelpTopic.h"
#include "design/MenuText.h"
#include "platform/SystemSettings.h"

#include <QVariantMap>

QVariantList ShellText::helpItems(int group) const
{
    // Menu texts follow the mnemonic rule: "Safety & Undo" keeps its ampersand.
    auto item = [](HelpTopic topic, const QString& label) {
        // Labels come in raw and are escaped only here; escaping one beforehand would do it twice.
        // The topic travels as its string form.
        return QVariantMap{{QStringLiteral("topic"), toString(topic)}, {QStringLiteral("text"), MenuText::escaped(label)}};
    };
    if (group == 0)
        return {item(HelpTopic::gettingStarted, title(HelpTopic::gettingStarted)),
                item(HelpTopic::safety, title(HelpTopic::safety)),
                item(HelpTopic::permissions, title(HelpTopic::permissions))};
    if (group == 1)
        return {item(HelpTopic::acknowledgments, title(HelpTopic::acknowledgments)),
                item(HelpTopic::ziveLicense, ShellCopy::licenceItem())};
    // A group other than 0 or 1 gives an empty list, not an error.
    return {};
}

QString ShellText::fdaBody() const
{
    return ShellCopy::fdaBody(SystemSettings::available());
}

QString ShellText::stepTitle(int number) const
{
    return ShellCopy::stepTitle(number, SystemSettings::available());
}

QString ShellText::stepDetail(int number) const
{
    return ShellCopy::stepDetail(number, SystemSettings::available());
}
