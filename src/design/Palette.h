/*
 * Exposes the colour tokens to QML as properties over a class that holds no colours. A property
 * read calls its getter, which for a token goes through color() and is resolved against the shared
 * AppearanceSource at that moment. The constructor forwards the source's change signal to
 * changed(), the notifier of every property not marked CONSTANT, so bindings read again and get
 * the new values. The constant ones, white and the pill inks, are obtained without an appearance.
 * Code that picks a colour by data uses the map of tokens or named() instead of a fixed property.
 */
#pragma once

#include "design/ColorToken.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

// The colour tokens as QML reads them: `D.Palette.card`. Every value follows
// the current appearance; bindings re-evaluate when it changes.
class Palette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(bool increaseContrast READ increaseContrast NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    // The desktop's own accent colour (its palette's highlight), for what
    // follows the system rather than the brand.
    Q_PROPERTY(QColor systemAccent READ systemAccent NOTIFY changed)
    // Marks drawn on the system accent (a check box's tick).
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor blue READ blue NOTIFY changed)
    Q_PROPERTY(QColor green READ green NOTIFY changed)
    Q_PROPERTY(QColor teal READ teal NOTIFY changed)
    Q_PROPERTY(QColor orange READ orange NOTIFY changed)
    Q_PROPERTY(QColor red READ red NOTIFY changed)
    Q_PROPERTY(QColor purple READ purple NOTIFY changed)
    Q_PROPERTY(QColor pink READ pink NOTIFY changed)
    Q_PROPERTY(QColor yellow READ yellow NOTIFY changed)
    Q_PROPERTY(QColor indigo READ indigo NOTIFY changed)
    Q_PROPERTY(QColor plum READ plum NOTIFY changed)
    Q_PROPERTY(QColor card READ card NOTIFY changed)
    Q_PROPERTY(QColor cardSubtle READ cardSubtle NOTIFY changed)
    Q_PROPERTY(QColor panel READ panel NOTIFY changed)
    Q_PROPERTY(QColor line READ line NOTIFY changed)
    Q_PROPERTY(QColor stroke READ stroke NOTIFY changed)
    Q_PROPERTY(QColor strokeFaint READ strokeFaint NOTIFY changed)
    Q_PROPERTY(QColor track READ track NOTIFY changed)
    Q_PROPERTY(QColor hover READ hover NOTIFY changed)
    Q_PROPERTY(QColor windowBG READ windowBG NOTIFY changed)
    Q_PROPERTY(QColor sidebarBG READ sidebarBG NOTIFY changed)
    Q_PROPERTY(QColor sideText READ sideText NOTIFY changed)
    Q_PROPERTY(QColor sideText2 READ sideText2 NOTIFY changed)
    Q_PROPERTY(QColor chipFill READ chipFill NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor textSecond READ textSecond NOTIFY changed)
    Q_PROPERTY(QColor textTertiary READ textTertiary NOTIFY changed)
    Q_PROPERTY(QColor primaryFill READ primaryFill NOTIFY changed)
    Q_PROPERTY(QColor primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QColor primaryPressed READ primaryPressed NOTIFY changed)
    Q_PROPERTY(QColor primaryDisabledFill READ primaryDisabledFill NOTIFY changed)
    Q_PROPERTY(QColor primaryDisabledLabel READ primaryDisabledLabel NOTIFY changed)
    Q_PROPERTY(QColor primaryDisabledBorder READ primaryDisabledBorder NOTIFY changed)
    Q_PROPERTY(QColor brandFill READ brandFill NOTIFY changed)
    Q_PROPERTY(QColor copper READ copper NOTIFY changed)
    Q_PROPERTY(QColor toastSurface READ toastSurface NOTIFY changed)
    Q_PROPERTY(QColor toastAction READ toastAction NOTIFY changed)
    Q_PROPERTY(QColor sunshineMoment READ sunshineMoment NOTIFY changed)
    Q_PROPERTY(QColor destructiveFill READ destructiveFill NOTIFY changed)
    Q_PROPERTY(QColor destructiveLabel READ destructiveLabel NOTIFY changed)
    Q_PROPERTY(InkColors pillOk READ pillOk CONSTANT)
    Q_PROPERTY(InkColors pillWarn READ pillWarn CONSTANT)
    Q_PROPERTY(InkColors pillBad READ pillBad CONSTANT)
    Q_PROPERTY(InkColors pillInfo READ pillInfo CONSTANT)
    Q_PROPERTY(QVariantList series READ series NOTIFY changed)
    // Every token by name, for colours chosen by data (`D.Palette.tokens[name]`).
    Q_PROPERTY(QVariantMap tokens READ tokens NOTIFY changed)

public:
    // Connects to the shared source, so the object must exist before a change for that change to
    // reach its bindings; values read later are current anyway, as nothing is cached.
    explicit Palette(QObject* parent = nullptr);

    bool dark() const;
    // Reports the source's flag on its own; color() passes on the source's appearance() and not
    // this value.
    bool increaseContrast() const;
    // The single point where a token becomes a colour for the current appearance. The token
    // getters, series(), tokens() and named() go through it, so a change here reaches them all.
    QColor color(ColorToken token) const;
    QColor accent() const { return color(ColorToken::accent); }
    // Comes straight from the source and bypasses the tokens, so it is unrelated to accent() and
    // does not appear in tokens().
    QColor systemAccent() const;
    // The same white in every appearance and on every system accent, which is why its property can
    // be CONSTANT; making it depend on either would need a notifier.
    QColor onAccent() const { return QColor(Qt::white); }
    // From here to destructiveLabel() each getter resolves the token of its own name. A new colour
    // property needs the token, a getter like these and a Q_PROPERTY with NOTIFY; without the
    // notifier, bindings would keep the old colour after a change of appearance.
    QColor blue() const { return color(ColorToken::blue); }
    QColor green() const { return color(ColorToken::green); }
    QColor teal() const { return color(ColorToken::teal); }
    QColor orange() const { return color(ColorToken::orange); }
    QColor red() const { return color(ColorToken::red); }
    QColor purple() const { return color(ColorToken::purple); }
    QColor pink() const { return color(ColorToken::pink); }
    QColor yellow() const { return color(ColorToken::yellow); }
    QColor indigo() const { return color(ColorToken::indigo); }
    QColor plum() const { return color(ColorToken::plum); }
    QColor card() const { return color(ColorToken::card); }
    QColor cardSubtle() const { return color(ColorToken::cardSubtle); }
    QColor panel() const { return color(ColorToken::panel); }
    QColor line() const { return color(ColorToken::line); }
    QColor stroke() const { return color(ColorToken::stroke); }
    QColor strokeFaint() const { return color(ColorToken::strokeFaint); }
    // Also the fallback of named(), so changing this token changes how unknown names are drawn.
    QColor track() const { return color(ColorToken::track); }
    QColor hover() const { return color(ColorToken::hover); }
    QColor windowBG() const { return color(ColorToken::windowBG); }
    QColor sidebarBG() const { return color(ColorToken::sidebarBG); }
    QColor sideText() const { return color(ColorToken::sideText); }
    QColor sideText2() const { return color(ColorToken::sideText2); }
    QColor chipFill() const { return color(ColorToken::chipFill); }
    QColor text() const { return color(ColorToken::text); }
    QColor textSecond() const { return color(ColorToken::textSecond); }
    QColor textTertiary() const { return color(ColorToken::textTertiary); }
    QColor primaryFill() const { return color(ColorToken::primaryFill); }
    QColor primaryLabel() const { return color(ColorToken::primaryLabel); }
    QColor primaryPressed() const { return color(ColorToken::primaryPressed); }
    QColor primaryDisabledFill() const { return color(ColorToken::primaryDisabledFill); }
    QColor primaryDisabledLabel() const { return color(ColorToken::primaryDisabledLabel); }
    QColor primaryDisabledBorder() const { return color(ColorToken::primaryDisabledBorder); }
    QColor brandFill() const { return color(ColorToken::brandFill); }
    QColor copper() const { return color(ColorToken::copper); }
    QColor toastSurface() const { return color(ColorToken::toastSurface); }
    QColor toastAction() const { return color(ColorToken::toastAction); }
    // Follows the current appearance, unlike PlumToastText::styledLine(), which resolves the same
    // token for the light appearance whatever the current one is.
    QColor sunshineMoment() const { return color(ColorToken::sunshineMoment); }
    QColor destructiveFill() const { return color(ColorToken::destructiveFill); }
    QColor destructiveLabel() const { return color(ColorToken::destructiveLabel); }
    // The four pill inks are looked up by InkToken alone, with no appearance passed, so their
    // properties are CONSTANT. An ink that varied with the appearance would need NOTIFY, or QML
    // would not read it again.
    InkColors pillOk() const { return PaletteTokens::ink(InkToken::pillOk); }
    InkColors pillWarn() const { return PaletteTokens::ink(InkToken::pillWarn); }
    InkColors pillBad() const { return PaletteTokens::ink(InkToken::pillBad); }
    InkColors pillInfo() const { return PaletteTokens::ink(InkToken::pillInfo); }
    // Builds a new list on each call, in the order PaletteTokens::series() gives, so an index
    // keeps its token when the appearance changes.
    QVariantList series() const;
    // Builds the whole map on each read, so code that looks up many names does better to keep one
    // result. A name that is not a key gives undefined in QML, where named() gives the track
    // colour. Reading this property ties a binding to changed(); a call of named() does not do
    // that by itself.
    QVariantMap tokens() const;

    // A token by name; an unknown name gives the track colour, as an
    // uncoloured segment would.
    Q_INVOKABLE QColor named(const QString& name) const;

Q_SIGNALS:
    // Carries no detail about what changed: one emission makes QML read every bound, non-constant
    // property again.
    void changed();
};
