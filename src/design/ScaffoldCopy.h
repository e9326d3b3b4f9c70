#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The words of the screen scaffold, the busy panel and the check box.
namespace ScaffoldCopy {

QString failureTitle(); // "That didn’t work"
QString details();
QString tryAgain();
QString rescan();
QString cancel();
// What a check box says for "off", "on" and "mixed".
QString checkboxValue(const QString& state);

} // namespace ScaffoldCopy

// The same words for QML: `D.ScaffoldText.tryAgain`.
class ScaffoldText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)
    Q_PROPERTY(QString details READ details CONSTANT)
    Q_PROPERTY(QString tryAgain READ tryAgain CONSTANT)
    Q_PROPERTY(QString rescan READ rescan CONSTANT)
    Q_PROPERTY(QString cancel READ cancel CONSTANT)

public:
    explicit ScaffoldText(QObject* parent = nullptr) : QObject(parent) {}

    QString failureTitle() const { return ScaffoldCopy::failureTitle(); }
    QString details() const { return ScaffoldCopy::details(); }
    QString tryAgain() const { return ScaffoldCopy::tryAgain(); }
    QString rescan() const { return ScaffoldCopy::rescan(); }
    QString cancel() const { return ScaffoldCopy::cancel(); }
    Q_INVOKABLE QString checkboxValue(const QString& state) const { return ScaffoldCopy::checkboxValue(state); }
};
