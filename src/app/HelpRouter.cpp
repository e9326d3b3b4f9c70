/*
 * Holds the current help topic and signals only real changes; names pass through the same setter
 * as enum values, and unknown names are dropped.
 */
#include "app/HelpRouter.h"

HelpRouter& HelpRouter::shared()
{
    static HelpRouter* router = new HelpRouter; // lives as long as the process
    return *router;
}

HelpRouter::HelpRouter(QObject* parent) : QObject(parent) {}

void HelpRouter::setTopic(HelpTopic topic)
{
    if (topic == m_topic)
        return;
    m_topic = topic;
    Q_EMIT topicChanged();
}

void HelpRouter::setTopicName(const QString& name)
{
    if (const std::optional<HelpTopic> topic = helpTopicFromString(name))
        setTopic(*topic);
}
