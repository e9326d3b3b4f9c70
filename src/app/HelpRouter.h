#pragma once

#include "app/shell/HelpTopic.h"

#include <QObject>
#include <QString>

// The topic the Help window shows. Anything that opens help sets the topic
// and then opens the window "help"; the window follows the topic.
class HelpRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString topicName READ topicName NOTIFY topicChanged)
    Q_PROPERTY(QString topicTitle READ topicTitle NOTIFY topicChanged)

public:
    static HelpRouter& shared();
    explicit HelpRouter(QObject* parent = nullptr);

    HelpTopic topic() const { return m_topic; }
    void setTopic(HelpTopic topic);

    QString topicName() const { return toString(m_topic); }
    QString topicTitle() const { return title(m_topic); }

Q_SIGNALS:
    void topicChanged();

private:
    HelpTopic m_topic = HelpTopic::welcome;
};
