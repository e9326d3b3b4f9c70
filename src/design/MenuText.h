#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// How menus write their labels and keys. A menu item's text follows Qt's
// mnemonic rule ("&&" is an ampersand, a single "&" marks the next letter);
// this program marks none, so a label is shown without the marks and a text
// that holds an ampersand reaches a menu escaped.
namespace MenuText {

// "Safety & Undo" as a menu item's text: "Safety && Undo".
QString escaped(const QString& label);
// A menu item's text as drawn: "&&" becomes "&", a lone mark goes.
QString shown(const QString& text);
// An action's shortcut (a key text or a standard key) as this desktop
// writes it ("Ctrl+R"); empty when there is none.
QString shortcut(const QVariant& sequence);

} // namespace MenuText

// The same for QML: `D.MenuText.shown(control.text)`.
class MenuTextSource : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(MenuText)
    QML_SINGLETON

public:
    explicit MenuTextSource(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString shown(const QString& text) const { return MenuText::shown(text); }
    Q_INVOKABLE QString shortcut(const QVariant& sequence) const { return MenuText::shortcut(sequence); }
};
