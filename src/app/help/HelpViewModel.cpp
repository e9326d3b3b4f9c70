/*
 * Turns help topics and their articles into plain QVariant maps and lists for QML. Two fields
 * drive everything: the shown topic decides the article, the query decides the sidebar and its
 * no-matches notice. A setter that really changes its field emits the matching signal, and the
 * getters then compute their answer afresh, as no result is cached. Moving by keyboard depends on
 * both fields but only returns a name; the shown topic changes when that name comes back through
 * setTopicName.
 */
#include "app/help/HelpViewModel.h"

#include "app/help/HelpCopy.h"
#include "app/shell/Feature.h"
#include "app/shell/HelpCatalog.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>

namespace {

// Flattens one article block into a map whose "kind" tells QML which other keys to expect: "items"
// for bullets, "noteKind" beside the text for a note, "title" and "url" for a link, otherwise
// "text".
QVariantMap blockValue(const HelpBlock& block)
{
    return std::visit(
        [](const auto& value) -> QVariantMap {
            using T = std::decay_t<decltype(value)>;
            // The visitor receives a const reference, so the decayed type is what has to be
            // compared. The final else takes whatever is left, today the link; a new block type
            // without its own branch lands there and compiles only if it has a title and a url.
            if constexpr (std::is_same_v<T, HelpBlock::Lede>)
                return {{QStringLiteral("kind"), QStringLiteral("lede")}, {QStringLiteral("text"), value.text}};
            else if constexpr (std::is_same_v<T, HelpBlock::Heading>)
                return {{QStringLiteral("kind"), QStringLiteral("heading")}, {QStringLiteral("text"), value.text}};
            else if constexpr (std::is_same_v<T, HelpBlock::Body>)
                return {{QStringLiteral("kind"), QStringLiteral("body")}, {QStringLiteral("text"), value.text}};
            else if constexpr (std::is_same_v<T, HelpBlock::Bullets>)
                return {{QStringLiteral("kind"), QStringLiteral("bullets")}, {QStringLiteral("items"), value.items}};
            else if constexpr (std::is_same_v<T, HelpBlock::Command>)
                return {{QStringLiteral("kind"), QStringLiteral("command")}, {QStringLiteral("text"), value.text}};
            else if constexpr (std::is_same_v<T, HelpBlock::Note>)
                return {{QStringLiteral("kind"), QStringLiteral("note")},
                        {QStringLiteral("noteKind"), toString(value.kind)},
                        {QStringLiteral("text"), value.text}};
            else
                return {{QStringLiteral("kind"), QStringLiteral("link")},
                        {QStringLiteral("title"), value.title},
                        {QStringLiteral("url"), value.url}};
        },
        block.value);
}

} // namespace

HelpViewModel::HelpViewModel(QObject* parent) : QObject(parent) {}

void HelpViewModel::setTopicName(const QString& name)
{
    // A name that matches no topic leaves the shown article in place, and setting the current
    // topic again emits nothing, so a binding that writes the same value back settles.
    const std::optional<HelpTopic> topic = helpTopicFromString(name);
    if (!topic || *topic == m_topic)
        return;
    m_topic = *topic;
    Q_EMIT topicChanged();
}

void HelpViewModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

QVariantMap HelpViewModel::text() const
{
    return {
        {QStringLiteral("windowTitle"), HelpCopy::windowTitle()},
        {QStringLiteral("sidebarTitle"), HelpCopy::sidebarTitle()},
        {QStringLiteral("sidebarSubtitle"), HelpCopy::sidebarSubtitle()},
        {QStringLiteral("searchPrompt"), HelpCopy::searchPrompt()},
        {QStringLiteral("noMatches"), HelpCopy::noMatches()},
        {QStringLiteral("copy"), HelpCopy::copy()},
    };
}

QStringList HelpViewModel::shortcuts() const
{
    return HelpCopy::helpShortcuts();
}

QVariantList HelpViewModel::sections() const
{
    QVariantList result;
    for (HelpGroup group : kAllHelpGroups) {
        // Uses the same filter and group order as neighbourTopic(); if the two differed, the arrow
        // keys would step through rows in another order than the sidebar shows.
        const QList<HelpTopic> kept = HelpCatalog::filtered(topics(group), m_query);
        if (kept.isEmpty())
            continue;
        QVariantList rows;
        for (HelpTopic topic : kept) {
            // The leading :: is needed because the members title() and symbol(), which take no
            // argument, hide the free functions of the same name.
            rows.append(QVariantMap{{QStringLiteral("name"), toString(topic)},
                                    {QStringLiteral("title"), ::title(topic)},
                                    {QStringLiteral("symbol"), ::symbol(topic)}});
        }
        result.append(QVariantMap{{QStringLiteral("title"), ::title(group)}, {QStringLiteral("topics"), rows}});
    }
    return result;
}

QString HelpViewModel::neighbourTopic(int steps) const
{
    // The groups are joined into one flat list, so a step from the last topic of one group lands
    // on the first of the next listed group.
    QList<HelpTopic> listed;
    for (HelpGroup group : kAllHelpGroups)
        listed += HelpCatalog::filtered(topics(group), m_query);
    if (listed.isEmpty())
        return {};
    // The search may have hidden the shown topic, which then has no position to step from.
    const qsizetype at = listed.indexOf(m_topic);
    if (at < 0)
        return toString(steps < 0 ? listed.last() : listed.first());
    // With five topics listed and the shown one at index 3, four steps down give 7, held at 4;
    // four steps up give -1, held at 0.
    return toString(listed.at(std::clamp<qsizetype>(at + steps, 0, listed.size() - 1)));
}

bool HelpViewModel::showsNoMatches() const
{
    // An untrimmed query of spaces still shows every group, so no notice.
    return !m_query.isEmpty() && sections().isEmpty();
}

QString HelpViewModel::title() const
{
    return ::title(m_topic);
}

QString HelpViewModel::symbol() const
{
    return ::symbol(m_topic);
}

QString HelpViewModel::groupTitle() const
{
    return ::title(group(m_topic)).toUpper();
}

QVariantList HelpViewModel::blocks() const
{
    QVariantList result;
    for (const HelpBlock& block : HelpCatalog::blocks(m_topic)) {
        // Applies the same test as openLink(), so a link that is shown is not turned down for its
        // address when clicked.
        if (const auto* link = std::get_if<HelpBlock::Link>(&block.value); link && !linkURL(link->url))
            continue;
        result.append(blockValue(block));
    }
    return result;
}

QString HelpViewModel::featureName() const
{
    // The topic's raw value counts only if it parses as a Feature, so a name returned here always
    // comes from a real one.
    const std::optional<QString> raw = featureRawValue(m_topic);
    if (!raw)
        return {};
    const std::optional<Feature> feature = featureFromString(*raw);
    return feature ? toString(*feature) : QString();
}

QString HelpViewModel::featureButton() const
{
    const std::optional<Feature> feature = featureFromString(featureName());
    return feature ? HelpCopy::showFeature(::title(*feature)) : QString();
}

void HelpViewModel::copyCommand(const QString& command) const
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(command);
    }
}

bool HelpViewModel::openLink(const QString& address) const
{
    const std::optional<QUrl> url = linkURL(address);
    // The system's handler for web addresses; never a shell.
    return url && QDesktopServices::openUrl(*url);
}

std::optional<QUrl> HelpViewModel::linkURL(const QString& address)
{
    // Strict mode makes a malformed address invalid where the default mode would try to repair it.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))
        return std::nullopt;
    return url;
}
