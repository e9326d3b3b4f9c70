#pragma once

#include "design/ConfirmPrompt.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Every text and display decision of the Installers screen and store, as
// pure functions of their state. The screen's QML only lays them out.
namespace InstallersViewCopy {

QString scanningMessage(); // "Looking for installer files…"
// The first text of a move, "Moving 3 installers to the Trash…" (plural
// whatever the count), and the one after each file.
QString movingMessage(int count);
QString movingMessage();

// A source card's count: "1 file", "3 files".
QString fileCount(int count);
// "2 of 5 installers selected" (plural whatever the counts).
QString selectionText(int selected, int files);
QString allInstallers();
QString rescanTitle();
QString moveTitle(double selectedBytes); // "Move 1.4 GB to Trash"
QString sizeText(double bytes);

QString noSources(); // the cards' row with nothing found
QString emptyTitle();
QString emptyDetail();
QString revealTitle();

// A row's texts: the name on one line, the extension in capitals for its
// tile, the age ("—" without a date), and whether the age shows in orange
// (modified under 14 days ago: such a file starts unticked).
QString shownName(const QString& name);
QString kindText(const QString& name);
QString ageText(const std::optional<QDateTime>& modified, const QDateTime& now);
bool isRecent(const std::optional<QDateTime>& modified, const QDateTime& now);

// The confirmation before the ticked files move.
ConfirmPrompt::Request trashConfirmation(int selectedCount, double selectedBytes);

} // namespace InstallersViewCopy
