#include "app/ShellText.h"

#include "app/shell/HelpTopic.h"

#include <QVariantMap>

QVariantList ShellText::helpItems(int group) const
{
    auto item = [](HelpTopic topic, QString label) {
        return QVariantMap{{QStringLiteral("topic"), toString(topic)},
                           {QStringLiteral("text"), label.replace(QLatin1Char('&'), QStringLiteral("&&"))}};
    };
    if (group == 0)
        return {item(HelpTopic::gettingStarted, title(HelpTopic::gettingStarted)),
                item(HelpTopic::safety, title(HelpTopic::safety)),
                item(HelpTopic::permissions, title(HelpTopic::permissions))};
    if (group == 1)
        return {item(HelpTopic::acknowledgments, title(HelpTopic::acknowledgments)),
                item(HelpTopic::ziveLicense, ShellCopy::licenceItem())};
    return {};
}
