#pragma once

#include "app/shell/HelpTopic.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqml.h>

// The Help window's view model: the searched sidebar and the article of the
// router's topic, as plain values for the window to lay out. The window binds
// the router's topic into it and writes a chosen row back to the router.
// GUI thread only.
class HelpViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString topicName READ topicName WRITE setTopicName NOTIFY topicChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

    Q_PROPERTY(QVariantMap text READ text CONSTANT)
    // The keys that open Help on its welcome topic.
    Q_PROPERTY(QStringList shortcuts READ shortcuts CONSTANT)
    // [{title, topics: [{name, title, symbol}]}], groups without a match left out.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY queryChanged)
    Q_PROPERTY(bool showsNoMatches READ showsNoMatches NOTIFY queryChanged)

    // The article.
    Q_PROPERTY(QString title READ title NOTIFY topicChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY topicChanged)
    Q_PROPERTY(QString groupTitle READ groupTitle NOTIFY topicChanged)
    // [{kind, text, items, noteKind, title, url}]; a link whose address does
    // not parse is left out.
    Q_PROPERTY(QVariantList blocks READ blocks NOTIFY topicChanged)
    // The linked screen's case name and the button's text; empty for a topic
    // that explains no screen.
    Q_PROPERTY(QString featureName READ featureName NOTIFY topicChanged)
    Q_PROPERTY(QString featureButton READ featureButton NOTIFY topicChanged)

public:
    explicit HelpViewModel(QObject* parent = nullptr);

    HelpTopic topic() const { return m_topic; }
    QString topicName() const { return toString(m_topic); }
    void setTopicName(const QString& name);
    QString query() const { return m_query; }
    void setQuery(const QString& query);

    QVariantMap text() const;
    QStringList shortcuts() const;
    QVariantList sections() const;
    bool showsNoMatches() const;

    QString title() const;
    QString symbol() const;
    QString groupTitle() const;
    QVariantList blocks() const;
    QString featureName() const;
    QString featureButton() const;

    // The arrow keys in the topic list: the topic `steps` rows below (above,
    // when negative) the shown one among the listed topics, held at the
    // first and the last; a shown topic the search hides moves to the first
    // (or last) listed one. Empty when nothing is listed.
    Q_INVOKABLE QString neighbourTopic(int steps) const;

    // Puts a command on the clipboard as plain text, replacing what was there.
    Q_INVOKABLE void copyCommand(const QString& command) const;
    // Opens a link's address with the system's handler for it; only web
    // addresses are handed on. False when nothing was opened.
    Q_INVOKABLE bool openLink(const QString& address) const;

    // A link address as the window may show and open it: an absolute http or
    // https address, else nothing.
    static std::optional<QUrl> linkURL(const QString& address);

Q_SIGNALS:
    void topicChanged();
    void queryChanged();

private:
    HelpTopic m_topic = HelpTopic::welcome;
    QString m_query;
};
