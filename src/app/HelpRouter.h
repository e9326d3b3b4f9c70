#pragma once

#include "app/shell/HelpTopic.h"

#include <QObject>
#include <QString>

// The topic the Help window shows: both its list's selection and its
// article. Anything that opens help sets the topic and then opens the Help
// window; setting the topic alone switches an open window at once, and a
// window opened later starts on it. The topic outlives the window.
// GUI thread only.
class HelpRouter : public QObject {
    Q_OBJECT
    // The topic's case name; a name that is no topic changes nothing.
    Q_PROPERTY(QString topicName READ topicName WRITE setTopicName NOTIFY topicChanged)
    Q_PROPERTY(QString topicTitle READ topicTitle NOTIFY topicChanged)

public:
    static HelpRouter& shared();
    explicit HelpRouter(QObject* parent = nullptr);

    HelpTopic topic() const { return m_topic; }
    void setTopic(HelpTopic topic);

    QString topicName() const { return toString(m_topic); }
    void setTopicName(const QString& name);
    QString topicTitle() const { return title(m_topic); }

Q_SIGNALS:
    void topicChanged();

private:
    HelpTopic m_topic = HelpTopic::welcome;
};
