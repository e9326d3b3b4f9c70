/*
 * Turns the startup store's rows and results into the words, button lists and row order shown to
 * the user. No function keeps state between calls: answers are built from the arguments, fixed
 * English text and a few helpers of the store and the rules. Rows go through sectionNames, which
 * fixes the order of the sections, and grouped, which gathers the rows under them. A row's buttons
 * follow from its label, actions, kind and state. The longest path is trashDetail, which sorts the
 * files a Trash run left behind by reason and builds its sentences with listed and stayedBecause.
 */
#include "startup/StartupViewCopy.h"

#include "startup/StartupStore.h"
#include "startup/rules/StartupActions.h"
#include "startup/rules/StartupRules.h"

#include <QSet>

#include <algorithm>
#include <utility>

using StartupItems::Action;
using StartupItems::Kind;
using StartupItems::RowState;
using StartupItems::Rules::Listed;

namespace StartupViewCopy {

QString searchPrompt()
{
    return QStringLiteral("Search");
}

QString refreshTitle()
{
    return QStringLiteral("Refresh");
}

QString filterButtonTitle(const QString& chosen)
{
    return QStringLiteral("Show: ") + chosen;
}

QStringList filterTitles()
{
    QStringList titles;
    // Titles keep the order of allOnly(), so the position of a title is also the position of its
    // filter.
    for (StartupStore::Only only : StartupStore::allOnly())
        titles.append(StartupStore::toString(only));
    return titles;
}

QString managedBanner(bool settingsAvailable)
{
    if (settingsAvailable)
        return QStringLiteral(
            "This Mac is managed. Helpers installed for every user stay as they are. Change them in System Settings.");
    return QStringLiteral("This Mac is managed. Helpers installed for every user stay as they are here.");
}

QString automationBanner()
{
    return QStringLiteral("Larkspan needs permission to ask System Events which apps open at login.");
}

QString grantAccessTitle()
{
    return QStringLiteral("Grant access");
}

QString loginReadOnlyBanner(bool settingsAvailable)
{
    if (settingsAvailable)
        return QStringLiteral("Open at Login couldn\u2019t be read. Open Login Items settings to change it.");
    return QStringLiteral("Open at Login couldn\u2019t be read, so its items can\u2019t be listed or removed here.");
}

QString appleToggleTitle(bool showApple)
{
    return showApple ? QStringLiteral("Hide macOS items") : QStringLiteral("Show macOS items");
}

QString showLoginTitle()
{
    return QStringLiteral("Show Open at Login");
}

QString loginSettingsTitle()
{
    return QStringLiteral("Login Items Settings");
}

QString undoTitle()
{
    return QStringLiteral("Undo");
}

QString restoreTitle()
{
    return QStringLiteral("Restore changes");
}

QString trashTitle()
{
    return QStringLiteral("Move to Trash");
}

QString noSettingsNote()
{
    return QStringLiteral("This system has no Login Items settings to open: helpers for every user stay read-only here.");
}

namespace {

// "a", "a and b", "a, b and c".
QString listed(const QStringList& names)
{
    // value(0) gives an empty string for an empty list, where first() would need an element; a
    // single name comes back bare.
    if (names.size() < 2)
        return names.value(0);
    // Commas join all names but the last: for a, b, c the first part is "a, b" and " and c"
    // follows. With two names the first part holds one name, so no comma appears.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// Why helpers stayed, said of one or of several.
QString stayedBecause(StartupStore::Stay why, bool several)
{
    using Stay = StartupStore::Stay;
    // There is no default label, so a compiler's switch warning can point out a Stay value that
    // was added without a sentence here.
    switch (why) {
    case Stay::gone:
        return several ? QStringLiteral("their files are no longer there.") : QStringLiteral("its file is no longer there.");
    case Stay::replaced:
        return several ? QStringLiteral("their files were replaced since the list was made.")
                       : QStringLiteral("its file was replaced since the list was made.");
    case Stay::unreadable:
        return several ? QStringLiteral("their files couldn\u2019t be read.")
                       : QStringLiteral("its file couldn\u2019t be read.");
    case Stay::needed:
        return several ? QStringLiteral("they are no longer broken or unused.")
                       : QStringLiteral("it is no longer broken or unused.");
    case Stay::kept: return several ? QStringLiteral("they are protected.") : QStringLiteral("it is protected.");
    case Stay::notUnloaded:
        return several ? QStringLiteral("launchctl couldn\u2019t unload them.")
                       : QStringLiteral("launchctl couldn\u2019t unload it.");
    // trashDetail leaves this reason out of its groups and writes those lines itself, so it needs
    // no sentence and ends at the empty string below.
    case Stay::notMoved: break;
    }
    return {};
}

} // namespace

QString trashDetail(const StartupStore::TrashRun& run)
{
    using Stay = StartupStore::Stay;
    using Reload = StartupStore::Reload;
    QStringList lines;
    if (run.withoutLaunchctl)
        lines.append(QStringLiteral("There is no launchctl here, so nothing was unloaded first."));
    // One line per reason, in the order first met; the Trash's own refusals
    // name their file each.
    QList<std::pair<Stay, QStringList>> reasons;
    // First pass: files that share a reason are gathered into one line. With A gone, B kept and C
    // gone, the groups are gone (A, C) and kept (B), which read "A and C weren’t moved: their
    // files are no longer there." and "B wasn’t moved: it is protected."
    for (const StartupStore::StayedStartupFile& file : run.stayed) {
        if (file.why == Stay::notMoved)
            continue;
        // A linear search through a list keeps the reasons in the order they were met, which a
        // hash would lose. The list holds one entry per reason, so it stays short.
        auto group = std::find_if(reasons.begin(), reasons.end(), [&](const auto& each) { return each.first == file.why; });
        if (group == reasons.end())
            reasons.append({file.why, {file.label}});
        else
            group->second.append(file.label);
    }
    // as_const keeps the loop from detaching the implicitly shared list.
    for (const auto& [why, who] : std::as_const(reasons)) {
        // The same flag picks the verb here and the pronoun in stayedBecause, so both halves of
        // the sentence agree in number.
        const bool several = who.size() > 1;
        lines.append(listed(who) + (several ? QStringLiteral(" weren\u2019t moved: ") : QStringLiteral(" wasn\u2019t moved: "))
                     + stayedBecause(why, several));
    }
    // Second pass: these files come after the grouped lines wherever they stand in run.stayed,
    // because each may carry its own detail and reload outcome.
    for (const StartupStore::StayedStartupFile& file : run.stayed) {
        if (file.why != Stay::notMoved)
            continue;
        // The detail is appended as given and ends the sentence itself; only the form without a
        // detail adds a full stop here.
        QString line = file.label + (file.detail.isEmpty() ? QStringLiteral(" wasn\u2019t moved.")
                                                           : QStringLiteral(" wasn\u2019t moved: ") + file.detail);
        // A helper whose file stayed may still have lost its loaded state. The two outcomes that
        // leave it unloaded add a second sentence to the same line; the other two leave nothing to
        // tell.
        switch (file.reload) {
        case Reload::notTheFile:
            line += QLatin1Char(' ') + file.label
                    + QStringLiteral(" is no longer loaded: the file at its place isn\u2019t the one it was loaded "
                                     "from, so it wasn\u2019t loaded again.");
            break;
        case Reload::refused:
            line += QLatin1Char(' ') + file.label
                    + QStringLiteral(" is no longer loaded: launchctl couldn\u2019t load it again.");
            break;
        case Reload::notNeeded:
        case Reload::loaded: break;
        }
        lines.append(line);
    }
    // Breaks go only between lines, so a single line has no trailing newline and an empty list
    // gives an empty string.
    return lines.join(QLatin1Char('\n'));
}

QString emptyTitle()
{
    return QStringLiteral("Nothing starts automatically here");
}

QString emptyDetail()
{
    return QStringLiteral(
        "Helpers in your account appear after a refresh. Items for every user of this Mac stay read-only.");
}

QString updatedCaption(const QString& updated)
{
    if (updated.isEmpty())
        return {};
    return QStringLiteral("Updated %1. Press Refresh to check again.").arg(updated);
}

QStringList sectionNames(const QList<Listed>& rows)
{
    QStringList names;
    // The set answers quickly whether a section was met, while the list keeps the order, which a
    // QSet does not define.
    QSet<QString> seen;
    for (const Listed& row : rows) {
        if (!seen.contains(row.section)) {
            seen.insert(row.section);
            names.append(row.section);
        }
    }
    return names;
}

QList<Listed> grouped(const QList<Listed>& rows)
{
    QList<Listed> ordered;
    ordered.reserve(rows.size());
    // All rows are scanned once per section. Each row's section occurs exactly once in
    // sectionNames, so no row is lost or doubled and the reserved size fits. Sections A, B, A come
    // out as A, A, B, with the two A rows in their former order.
    for (const QString& section : sectionNames(rows)) {
        for (const Listed& row : rows) {
            if (row.section == section)
                ordered.append(row);
        }
    }
    return ordered;
}

QString signerText(const StartupSigner& signer)
{
    // The generic lambda is compiled once per alternative, and if constexpr drops the branches
    // that don't match, so name and teamID are needed on Developer only. The last else takes
    // whatever isn't named above it: a new alternative needs its own branch, or it will read
    // "Script".
    return std::visit(
        [](const auto& value) -> QString {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, StartupSigner::Developer>)
                return StartupSigner::developerLine(value.name, value.teamID);
            else if constexpr (std::is_same_v<Case, StartupSigner::Checking>)
                return QStringLiteral("Checking\u2026");
            else if constexpr (std::is_same_v<Case, StartupSigner::Apple>)
                return QStringLiteral("Apple");
            else if constexpr (std::is_same_v<Case, StartupSigner::MacAppStore>)
                return QStringLiteral("Mac App Store");
            else if constexpr (std::is_same_v<Case, StartupSigner::AdHoc>)
                return QStringLiteral("Ad-hoc signed");
            else if constexpr (std::is_same_v<Case, StartupSigner::Unsigned>)
                return QStringLiteral("Unsigned");
            else if constexpr (std::is_same_v<Case, StartupSigner::Broken>)
                return QStringLiteral("Signature broken");
            else if constexpr (std::is_same_v<Case, StartupSigner::Unreadable>)
                return QStringLiteral("Couldn\u2019t check");
            else
                return QStringLiteral("Script");
        },
        signer.value);
}

// Checking and Unreadable are not flagged, since neither is a finding about the signature itself.
bool signerFlagged(const StartupSigner& signer)
{
    return std::holds_alternative<StartupSigner::AdHoc>(signer.value)
        || std::holds_alternative<StartupSigner::Unsigned>(signer.value)
        || std::holds_alternative<StartupSigner::Broken>(signer.value);
}

QString stateLine(const Listed& row)
{
    return row.owner + QStringLiteral(" \u00b7 ") + StartupItems::Rules::stateText(row.state);
}

QList<RowButton> rowButtons(const Listed& row, bool settingsAvailable)
{
    QList<RowButton> buttons;
    // A label launchctl may not be given offers no way to turn it off or on.
    const bool safe = StartupItems::Rules::isSafeLabel(row.label);
    // StartupItems::Rules::actions checks a label only for the "com.apple." prefix, so a label
    // with a space in it can still carry disable or enable. Asking isSafeLabel as well keeps away
    // a button whose launchctl commands would be refused by disableCommands or enableCommands.
    if (safe && row.actions.contains(Action::disable))
        buttons.append({QStringLiteral("Turn Off"), RowCall::disable});
    if (safe && row.actions.contains(Action::enable))
        buttons.append({QStringLiteral("Turn On"), RowCall::enable});
    // The label check does not gate the buttons from here on.
    if (row.actions.contains(Action::removeLogin))
        buttons.append({QStringLiteral("Remove from Login"), RowCall::removeLogin});
    if (row.actions.contains(Action::reveal))
        buttons.append({QStringLiteral("Reveal"), RowCall::reveal});
    // Kind and state decide about the settings button, not Action::openSettings: the rules grant
    // that action to every item they judge, so testing it would not tell these rows from the
    // others.
    const bool everyUser = row.kind == Kind::machineAgent || row.kind == Kind::daemon;
    const bool offInSettings = std::holds_alternative<RowState::TurnedOffInSettings>(row.state.value);
    if (settingsAvailable && (everyUser || offInSettings))
        buttons.append({QStringLiteral("Open Settings"), RowCall::openSettings});
    return buttons;
}

// The unreadable row is known by its id alone, so the literal below must stay equal to the id the
// store gives it.
QString rowHint(const Listed& row, bool settingsAvailable)
{
    // The store's own row for an Open at Login list it could not read.
    if (row.id == QLatin1String("login:unavailable"))
        return loginReadOnlyBanner(settingsAvailable);
    return row.hint.value_or(QString());
}

QString buttonName(const QString& title, const QString& rowID)
{
    // Row ids are unique, so the same button on two rows still gets two names, such as "Reveal
    // login:unavailable" on the unreadable login row.
    return title + QLatin1Char(' ') + rowID;
}

} // namespace StartupViewCopy
