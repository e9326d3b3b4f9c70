/*
 * Finds the size figure in a toast line and wraps it in a coloured font tag. Both QML methods rest
 * on reclaimedFigure(), so the reported range and the coloured part match.
 */
#include "design/PlumToastText.h"

#include "design/ColorToken.h"

#include <QRegularExpression>
#include <QVariantMap>

std::optional<PlumToastText::Range> PlumToastText::reclaimedFigure(const QString& text)
{
    const qsizetype word = text.indexOf(QLatin1String("reclaimed"), 0, Qt::CaseInsensitive);
    if (word < 0)
        return std::nullopt;
    static const QRegularExpression figure(QStringLiteral("\\d[\\d.,]*\\s*[KMGT]?B"));
    // Only the text before the word is searched; it starts at 0, so the offsets hold for the full
    // text. "Done: 1.2 GB reclaimed" gives start 6, length 6.
    const QRegularExpressionMatch match = figure.match(QStringView(text).left(word));
    if (!match.hasMatch())
        return std::nullopt;
    return Range{match.capturedStart(), match.capturedLength()};
}

QString PlumToastText::styled(const QString& text, bool bolt, const QColor& figureColor)
{
    const std::optional<Range> range = bolt ? reclaimedFigure(text) : std::nullopt;
    if (!range)
        return text.toHtmlEscaped();
    // Cut first, then escaped piece by piece, because escaping lengthens the text and would shift
    // the offsets.
    return text.left(range->start).toHtmlEscaped() + u"<font color=\"" + figureColor.name() + u"\">"
        + text.mid(range->start, range->length).toHtmlEscaped() + u"</font>"
        + text.mid(range->start + range->length).toHtmlEscaped();
}

QVariant PlumToastText::figure(const QString& text) const
{
    const std::optional<Range> range = reclaimedFigure(text);
    if (!range)
        return QVariant::fromValue(nullptr);
    return QVariantMap{{QStringLiteral("start"), range->start}, {QStringLiteral("length"), range->length}};
}

QString PlumToastText::styledLine(const QString& text, bool bolt) const
{
    return styled(text, bolt, PaletteTokens::resolve(ColorToken::sunshineMoment, Appearance::light));
}
