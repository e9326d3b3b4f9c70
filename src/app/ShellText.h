/*
 * Gives QML one object to read the shell's texts from. The class stores nothing: a getter calls
 * its ShellCopy function and returns the result. Texts without an argument are CONSTANT
 * properties, which have no change signal, while those that need a group or step number are
 * invokable methods. Three of the texts also depend on SystemSettings::available() and are put
 * together in the .cpp.
 */
#pragma once

#include "app/ShellCopy.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// The shell's texts for QML (`ShellText.rescanCleanup`). Every one comes
// from ShellCopy; QML never spells a user text itself.
class ShellText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QString appMenu READ appMenu CONSTANT)
    Q_PROPERTY(QString adminPasswordTitle READ adminPasswordTitle CONSTANT)
    Q_PROPERTY(QString okButton READ okButton CONSTANT)
    Q_PROPERTY(QString aboutItem READ aboutItem CONSTANT)
    Q_PROPERTY(QString settingsItem READ settingsItem CONSTANT)
    Q_PROPERTY(QString quitItem READ quitItem CONSTANT)
    Q_PROPERTY(QString cleanupMenu READ cleanupMenu CONSTANT)
    Q_PROPERTY(QString rescanCleanup READ rescanCleanup CONSTANT)
    Q_PROPERTY(QString refreshStatus READ refreshStatus CONSTANT)
    Q_PROPERTY(QString revealOperationsLog READ revealOperationsLog CONSTANT)
    Q_PROPERTY(QString helpMenu READ helpMenu CONSTANT)
    Q_PROPERTY(QString helpItem READ helpItem CONSTANT)
    Q_PROPERTY(QString licenceItem READ licenceItem CONSTANT)
    Q_PROPERTY(QString setupMissingTitle READ setupMissingTitle CONSTANT)
    Q_PROPERTY(QString setupMissingBody READ setupMissingBody CONSTANT)
    Q_PROPERTY(QString checkAgainButton READ checkAgainButton CONSTANT)
    Q_PROPERTY(QString openSettingsButton READ openSettingsButton CONSTANT)
    Q_PROPERTY(QString cancelButton READ cancelButton CONSTANT)
    Q_PROPERTY(QString detailsTitle READ detailsTitle CONSTANT)
    Q_PROPERTY(QString permissionNeeded READ permissionNeeded CONSTANT)
    Q_PROPERTY(QString welcomeEyebrow READ welcomeEyebrow CONSTANT)
    Q_PROPERTY(QString welcomeTitle READ welcomeTitle CONSTANT)
    Q_PROPERTY(QString welcomeBody READ welcomeBody CONSTANT)
    Q_PROPERTY(QString fdaTitle READ fdaTitle CONSTANT)
    Q_PROPERTY(QString fdaBody READ fdaBody CONSTANT)
    Q_PROPERTY(QString openPrivacySettings READ openPrivacySettings CONSTANT)
    Q_PROPERTY(QString recheck READ recheck CONSTANT)
    Q_PROPERTY(QString continueLimited READ continueLimited CONSTANT)
    Q_PROPERTY(QString fdaFootnote READ fdaFootnote CONSTANT)
    Q_PROPERTY(QString calloutHeader READ calloutHeader CONSTANT)
    Q_PROPERTY(QString openSettingsEllipsis READ openSettingsEllipsis CONSTANT)
    Q_PROPERTY(QString calloutFootnote READ calloutFootnote CONSTANT)

public:
    // The engine makes a QML_SINGLETON type without a create() function through a constructor it
    // can call with no arguments. The default parent provides that, so it has to stay.
    explicit ShellText(QObject* parent = nullptr) : QObject(parent) {}

    // The inline getters below forward without caching. A new text needs both a getter here and a
    // Q_PROPERTY line above whose READ names it; with the getter alone, QML can't see the text.
    QString appMenu() const { return ShellCopy::appMenu(); }
    QString adminPasswordTitle() const { return ShellCopy::adminPasswordTitle(); }
    QString okButton() const { return ShellCopy::okButton(); }
    QString aboutItem() const { return ShellCopy::aboutItem(); }
    QString settingsItem() const { return ShellCopy::settingsItem(); }
    QString quitItem() const { return ShellCopy::quitItem(); }
    QString cleanupMenu() const { return ShellCopy::cleanupMenu(); }
    QString rescanCleanup() const { return ShellCopy::rescanCleanup(); }
    QString refreshStatus() const { return ShellCopy::refreshStatus(); }
    QString revealOperationsLog() const { return ShellCopy::revealOperationsLog(); }
    QString helpMenu() const { return ShellCopy::helpMenu(); }
    QString helpItem() const { return ShellCopy::helpItem(); }
    // The same ShellCopy text labels the licence entry in helpItems(1). There it is escaped for a
    // menu, here it comes as it is, so the two can differ when the text holds an ampersand.
    QString licenceItem() const { return ShellCopy::licenceItem(); }
    QString setupMissingTitle() const { return ShellCopy::setupMissingTitle(); }
    QString setupMissingBody() const { return ShellCopy::setupMissingBody(); }
    QString checkAgainButton() const { return ShellCopy::checkAgainButton(); }
    QString openSettingsButton() const { return ShellCopy::openSettingsButton(); }
    QString cancelButton() const { return ShellCopy::cancelButton(); }
    QString detailsTitle() const { return ShellCopy::detailsTitle(); }
    QString permissionNeeded() const { return ShellCopy::permissionNeeded(); }
    QString welcomeEyebrow() const { return ShellCopy::welcomeEyebrow(); }
    QString welcomeTitle() const { return ShellCopy::welcomeTitle(); }
    QString welcomeBody() const { return ShellCopy::welcomeBody(); }
    QString fdaTitle() const { return ShellCopy::fdaTitle(); }
    // Defined in the .cpp because it asks SystemSettings::available() for its wording. The
    // property is CONSTANT all the same, so a binding is not told if that answer changes later.
    QString fdaBody() const;
    QString openPrivacySettings() const { return ShellCopy::openPrivacySettings(); }
    QString recheck() const { return ShellCopy::recheck(); }
    QString continueLimited() const { return ShellCopy::continueLimited(); }
    QString fdaFootnote() const { return ShellCopy::fdaFootnote(); }
    QString calloutHeader() const { return ShellCopy::calloutHeader(); }
    QString openSettingsEllipsis() const { return ShellCopy::openSettingsEllipsis(); }
    QString calloutFootnote() const { return ShellCopy::calloutFootnote(); }

    // The Help menu's topics after its first item, in two groups
    // ([{topic, text}]), shown with a separator between them; the texts are
    // escaped for a menu (MenuText::escaped).
    Q_INVOKABLE QVariantList helpItems(int group) const;
    // The number goes on to ShellCopy unchanged, with no range check on the way. As a call and not
    // a property, it runs again only when the QML expression around it is evaluated again.
    Q_INVOKABLE QString stepTitle(int number) const;
    // Uses the same number and the same availability question as stepTitle, so a title and a
    // detail fetched together with one number belong to the same step.
    Q_INVOKABLE QString stepDetail(int number) const;
};
