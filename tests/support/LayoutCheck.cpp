#include "support/LayoutCheck.h"

#include <QColor>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Half-pixel rounding and antialiased edges never count as a fault.
constexpr qreal kSlack = 1.5;
// A paragraph of this many lines in a column this narrow reads a word a line.
constexpr int kManyLines = 4;
constexpr qreal kNarrow = 120;

// What an item is to a reader: words, a picture, or something to press.
enum class Kind { text, icon, control };

struct Shown {
    const QQuickItem* item = nullptr;
    Kind kind = Kind::text;
    QRectF drawn;   // where it is drawn, in the window
    QRectF visible; // what of it its clipping ancestors let through
    const QQuickItem* layer = nullptr; // the popup it belongs to, if any
};

QString typeName(const QQuickItem* item)
{
    QString name = QString::fromLatin1(item->metaObject()->className());
    const qsizetype cut = name.indexOf(QLatin1String("_QMLTYPE_"));
    return cut < 0 ? name : name.left(cut);
}

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isControl(const QQuickItem* item)
{
    if (item->inherits("QQuickPopupItem") || item->inherits("QQuickOverlay") || item->inherits("QQuickScrollBar")
        || item->inherits("QQuickScrollIndicator"))
        return false;
    return item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")
        || item->inherits("QQuickSlider") || item->inherits("QQuickTextField") || item->activeFocusOnTab();
}

// A picture: an image, an application's icon, the design's tiles and mark,
// or a symbol drawn from the icon font (a text only by its machinery).
bool isIcon(const QQuickItem* item)
{
    if (item->inherits("QQuickImage") || item->inherits("AppIconView") || item->inherits("RoundedImage"))
        return true;
    const QString type = typeName(item);
    return type == QLatin1String("Glyph") || type == QLatin1String("IconTile") || type == QLatin1String("LarkspanMark");
}

std::optional<Kind> kindOf(const QQuickItem* item)
{
    if (isIcon(item))
        return Kind::icon;
    if (isText(item))
        return Kind::text;
    if (isControl(item))
        return Kind::control;
    return std::nullopt;
}

QString word(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return QStringLiteral("text");
    case Kind::icon:
        return QStringLiteral("icon");
    case Kind::control:
        return QStringLiteral("control");
    }
    return {};
}

// Whether something drawn over another hides it. A view (a list, a
// scrolling pane) is ground, not a control lying on what is over it: its
// empty-state text sits on it by design. The invisible stand-in that speaks
// for a drawn control draws nothing. Two icons over each other are a badge
// on its mark.
bool covers(const Shown& shown)
{
    if (shown.kind != Kind::control)
        return true;
    return !shown.item->inherits("QQuickFlickable") && !shown.item->inherits("SpokenControl");
}

bool judged(const Shown& a, const Shown& b)
{
    if (a.kind == Kind::icon && b.kind == Kind::icon)
        return false;
    return covers(a) && covers(b);
}

bool isCard(const QQuickItem* item)
{
    return typeName(item).endsWith(QLatin1String("Card"));
}

QRectF sceneBox(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QString describe(const Shown& shown)
{
    const QQuickItem* item = shown.item;
    QString name = item->objectName().isEmpty() ? typeName(item) : item->objectName();
    QString text = item->property("text").toString().simplified();
    if (shown.kind == Kind::icon && typeName(item) == QLatin1String("Glyph"))
        text = item->property("symbol").toString();
    if (text.size() > 48)
        text = text.left(47) + QChar(0x2026);
    const QRectF& r = shown.drawn;
    return QStringLiteral("%1%2 at (%3, %4, %5 x %6)")
        .arg(name, text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text))
        .arg(qRound(r.x()))
        .arg(qRound(r.y()))
        .arg(qRound(r.width()))
        .arg(qRound(r.height()));
}

// Which sides of `inner` lie past `outer`, as words.
QString sidesPast(const QRectF& inner, const QRectF& outer)
{
    QStringList sides;
    if (inner.left() < outer.left() - kSlack)
        sides << QStringLiteral("left");
    if (inner.right() > outer.right() + kSlack)
        sides << QStringLiteral("right");
    if (inner.top() < outer.top() - kSlack)
        sides << QStringLiteral("top");
    if (inner.bottom() > outer.bottom() + kSlack)
        sides << QStringLiteral("bottom");
    return sides.join(QLatin1Char('/'));
}

// A flickable cuts what it can scroll to along that side's axis, as far as
// its content reaches; a cut along an axis it cannot scroll, or past the end
// of what it scrolls over (drawn below where the page ends), hides the text
// for good.
bool scrollsTo(const QQuickItem* clipper, const QString& sides, const QRectF& drawn)
{
    if (!clipper->inherits("QQuickFlickable"))
        return false;
    const bool across = sides.contains(QLatin1String("left")) || sides.contains(QLatin1String("right"));
    const bool along = sides.contains(QLatin1String("top")) || sides.contains(QLatin1String("bottom"));
    const qreal contentWidth = clipper->property("contentWidth").toReal();
    const qreal contentHeight = clipper->property("contentHeight").toReal();
    if ((across && contentWidth <= clipper->width() + 0.5) || (along && contentHeight <= clipper->height() + 0.5))
        return false;
    const auto* content = clipper->property("contentItem").value<QQuickItem*>();
    if (!content)
        return true;
    // A content size left unset (-1) is the flickable's own.
    const auto real = [&](const char* name) { return clipper->property(name).toReal(); };
    const QRectF reach(real("originX") - real("leftMargin"), real("originY") - real("topMargin"),
                       (contentWidth < 0 ? clipper->width() : contentWidth) + real("leftMargin") + real("rightMargin"),
                       (contentHeight < 0 ? clipper->height() : contentHeight) + real("topMargin")
                           + real("bottomMargin"));
    const QStringList beyond =
        sidesPast(content->mapRectFromScene(drawn), reach).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::none_of(beyond.begin(), beyond.end(), [&](const QString& side) { return sides.contains(side); });
}

class Walk {
public:
    explicit Walk(QQuickWindow* window) : m_window(QRectF(QPointF(0, 0), QSizeF(window->size()))) {}

    void visit(const QQuickItem* item, QRectF clip, qreal opacity, const QQuickItem* layer)
    {
        if (!item->isVisible())
            return;
        opacity *= item->opacity();
        if (opacity < 0.01)
            return;
        if (isLayer(item))
            layer = item;
        if (const std::optional<Kind> kind = kindOf(item))
            look(item, clip, layer, *kind);
        if (item->clip())
            clip = clip.intersected(sceneBox(item));
        // Folded away: an item of no size that clips shows nothing of what it holds.
        if (clip.isEmpty())
            return;
        // A text field's own text scrolls inside it: the field is judged, not its letters.
        if (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
            return;
        for (const QQuickItem* child : item->childItems())
            visit(child, clip, opacity, layer);
    }

    // Whether something shown lies where the flickable's content shows
    // without scrolling with it: what scrolls there would pass under it.
    bool drawnOver(const QQuickItem* flickable) const
    {
        const auto* content = flickable->property("contentItem").value<QQuickItem*>();
        if (!content)
            return false;
        QRectF region = m_window.adjusted(-1e5, -1e5, 1e5, 1e5);
        const QQuickItem* layer = nullptr;
        for (const QQuickItem* each = content; each; each = each->parentItem()) {
            if (each->clip())
                region = region.intersected(sceneBox(each));
            if (!layer && isLayer(each))
                layer = each;
        }
        return std::any_of(m_shown.begin(), m_shown.end(), [&](const Shown& shown) {
            if (shown.layer != layer || content->isAncestorOf(shown.item) || shown.item->isAncestorOf(flickable)
                || shown.item == flickable || !covers(shown))
                return false;
            const QRectF both = shown.visible.intersected(region);
            return both.width() > kSlack && both.height() > kSlack;
        });
    }

    QStringList faults() const
    {
        QStringList found = m_faults;
        for (size_t i = 0; i < m_shown.size(); ++i) {
            for (size_t j = i + 1; j < m_shown.size(); ++j) {
                const Shown& a = m_shown[i];
                const Shown& b = m_shown[j];
                if (a.layer != b.layer || a.item->isAncestorOf(b.item) || b.item->isAncestorOf(a.item) || !judged(a, b))
                    continue;
                const QRectF both = a.visible.intersected(b.visible);
                if (both.width() <= kSlack || both.height() <= kSlack)
                    continue;
                if (a.kind == Kind::text && b.kind == Kind::text)
                    found << QStringLiteral("texts overlap: %1 and %2").arg(describe(a), describe(b));
                else
                    found << QStringLiteral("%1 and %2 drawn over each other: %3 and %4")
                                 .arg(word(a.kind), word(b.kind), describe(a), describe(b));
            }
        }
        return found;
    }

private:
    // A popup, or a sheet: an item drawn above its siblings over the whole
    // window (a confirmation and its scrim). What lies under it is covered,
    // not drawn over.
    bool isLayer(const QQuickItem* item) const
    {
        if (item->inherits("QQuickPopupItem"))
            return true;
        if (item->z() <= 0)
            return false;
        return sceneBox(item).contains(m_window.adjusted(kSlack, kSlack, -kSlack, -kSlack));
    }

    void look(const QQuickItem* item, const QRectF& clip, const QQuickItem* layer, Kind kind)
    {
        const bool text = isText(item);
        if (text) {
            if (item->property("text").toString().trimmed().isEmpty())
                return;
            const QVariant colour = item->property("color");
            if (colour.isValid() && colour.value<QColor>().alpha() == 0)
                return;
        }
        const QString what = word(kind);
        if (item->width() <= 0 || item->height() <= 0) {
            // A text given no room still lays out its letters: they run past
            // its box over whatever lies there, or are elided to nothing.
            if (text && clip.intersects(sceneBox(item).adjusted(-kSlack, -kSlack, kSlack, kSlack))) {
                Shown squeezed{item, kind, item->mapRectToScene(squeezedRect(item)), {}, layer};
                m_faults << QStringLiteral("%1 squeezed to no %2: %3")
                                .arg(what, item->width() <= 0 ? QStringLiteral("width") : QStringLiteral("height"),
                                     describe(squeezed));
            }
            return;
        }
        Shown shown{item, kind, item->mapRectToScene(LayoutCheck::drawnRect(item)), {}, layer};
        shown.visible = shown.drawn.intersected(clip);
        // Its card, judged however the page round the card is scrolled (a
        // row past the card below the fold is past it all the same), by what
        // of it the card's own clipping items (a list in it) let through.
        QRectF inCard = shown.drawn;
        for (const QQuickItem* each = item; each; each = each->parentItem()) {
            if (each != item && isCard(each)) {
                if (const QString past = sidesPast(inCard, sceneBox(each)); !inCard.isEmpty() && !past.isEmpty())
                    m_faults << QStringLiteral("%1 past its card's %2 edge: %3 in %4")
                                    .arg(what, past, describe(shown), typeName(each));
                break;
            }
            if (each->clip())
                inCard = inCard.intersected(sceneBox(each));
        }
        if (shown.visible.isEmpty()) {
            // Wholly out of sight: scrolled away is well, cut away for good is not.
            if (const QQuickItem* cutter = cutBy(item, shown.drawn))
                m_faults << QStringLiteral("%1 cut away wholly by %2: %3").arg(what, typeName(cutter), describe(shown));
            return;
        }
        if (const QString past = sidesPast(shown.visible, m_window); !past.isEmpty())
            m_faults << QStringLiteral("%1 past the window's %2 edge: %3").arg(what, past, describe(shown));
        // Cut by an item that clips it (its own clip included) and cannot scroll to the rest.
        for (const QQuickItem* each = item; each; each = each->parentItem()) {
            if (!each->clip())
                continue;
            const QString past = sidesPast(shown.drawn, sceneBox(each));
            if (!past.isEmpty() && !scrollsTo(each, past, shown.drawn)) {
                m_faults << QStringLiteral("%1 cut at its %2 edge by %3: %4")
                                .arg(what, past, each == item ? QStringLiteral("its own clip") : typeName(each),
                                     describe(shown));
                break;
            }
        }
        // Wrapped into a narrow column of many short lines: there, but unreadable.
        if (text && item->inherits("QQuickText")) {
            const int lines = item->property("lineCount").toInt();
            if (lines >= kManyLines && shown.drawn.width() < kNarrow)
                m_faults << QStringLiteral("text squeezed into %1 lines of %2 px: %3")
                                .arg(lines)
                                .arg(qRound(shown.drawn.width()))
                                .arg(describe(shown));
            // A label that wraps may end a line between a figure and its
            // unit wherever a breaking space joins them, at some width if
            // not at this one.
            if (const QString parted = partedFigure(item); !parted.isEmpty())
                m_faults << QStringLiteral("figure and unit may part at a line's end (\"%1\"): %2")
                                .arg(parted, describe(shown));
        }
        m_shown.push_back(shown);
    }

    // The first figure of a wrapping label held to its unit by a space a
    // line may break at ("12.3 KB"); empty when there is none.
    static QString partedFigure(const QQuickItem* item)
    {
        if (item->property("wrapMode").toInt() == 0) // Text.NoWrap
            return {};
        static const QRegularExpression parted(QStringLiteral(
            R"(\d+(?:[.,]\d+)?[ \t]+(?:[KMGTP]?B(?:/s)?|%|\x{00B0}[CF]|W|RPM|ms|sec\.|min\.|hr\.|days?|wk\.|mo\.|yr\.)(?![\w/]))"));
        const QRegularExpressionMatch match = parted.match(item->property("text").toString());
        return match.hasMatch() ? match.captured(0) : QString();
    }

    // The first item that clips this one (itself included) and leaves none
    // of it in sight without being able to scroll to it; none when only a
    // view that scrolls to it hides it.
    static const QQuickItem* cutBy(const QQuickItem* item, const QRectF& drawn)
    {
        for (const QQuickItem* each = item; each; each = each->parentItem()) {
            if (!each->clip())
                continue;
            const QRectF bounds = sceneBox(each);
            if (drawn.intersected(bounds).isEmpty())
                return scrollsTo(each, sidesPast(drawn, bounds), drawn) ? nullptr : each;
        }
        return nullptr;
    }

    // Where a text of no width or height draws its letters: its laid out
    // lines where it has them, else as much room as its content asks.
    static QRectF squeezedRect(const QQuickItem* item)
    {
        if (item->inherits("QQuickText"))
            return item->boundingRect();
        return QRectF(0, 0, std::max(item->width(), item->implicitWidth()),
                      std::max(item->height(), item->implicitHeight()));
    }

    QRectF m_window;
    QStringList m_faults;
    std::vector<Shown> m_shown;
};

} // namespace

namespace LayoutCheck {

QRectF drawnRect(const QQuickItem* item)
{
    // A Text's bounding rectangle is its laid-out lines where its alignment
    // puts them (elided lines at their elided width).
    if (item->inherits("QQuickText"))
        return item->boundingRect();
    return QRectF(0, 0, item->width(), item->height());
}

QStringList faults(QQuickWindow* window)
{
    if (!window || !window->contentItem())
        return {QStringLiteral("no window")};
    Walk walk(window);
    const QRectF whole(QPointF(0, 0), QSizeF(window->size()));
    // Leave room past the window so that what runs past it is seen, not clipped away.
    walk.visit(window->contentItem(), whole.adjusted(-1e5, -1e5, 1e5, 1e5), 1.0, nullptr);
    return walk.faults();
}

bool drawnOver(QQuickWindow* window, const QQuickItem* flickable)
{
    if (!window || !window->contentItem() || !flickable)
        return false;
    Walk walk(window);
    const QRectF whole(QPointF(0, 0), QSizeF(window->size()));
    walk.visit(window->contentItem(), whole.adjusted(-1e5, -1e5, 1e5, 1e5), 1.0, nullptr);
    return walk.drawnOver(flickable);
}

} // namespace LayoutCheck
