#pragma once

#include "design/ConfirmPrompt.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

// Every text and display decision of the Dev Artifacts screen, as pure
// functions of the store's state. The screen's QML only lays them out.
namespace PurgeViewCopy {

QString scanningMessage(); // "Looking for build output…"
QString movingMessage();   // "Moving build output to the Trash…"

QString caption(); // "Build artifacts found"
// "2 of 5 projects selected" (rows counted, plural whatever the count).
QString subtitle(int selected, int rows);
QString scanningLabel(); // "Scanning"
// The searched folders as one line: each shortened against the account's
// home, those that name the engine left out, joined by "  ·  "; "No scan
// paths configured" when none is left.
QString displayedScanRoots(const QStringList& roots, const QString& accountHome);
QString scanPathsTitle();
QString scanPathsHelp();
QString rescanTitle();
QString trashTitle(double selectedBytes); // "Trash 1.2 GB"
QString banner();

QString projectColumn();
QString artifactColumn();
QString lastTouchedColumn();
QString sizeColumn();

QString emptyTitle();
QString emptyDetail(int searchedFolders);
QString revealTitle(); // "Reveal Project"

// A row's texts.
QString kindsText(const QStringList& kinds);
QString ageText(const std::optional<QDateTime>& lastModified, const QDateTime& now);
// Touched less than seven days ago: the age shows in orange.
bool isRecent(const std::optional<QDateTime>& lastModified, const QDateTime& now);
QString sizeText(double bytes);

// The confirmation before the ticked folders move.
ConfirmPrompt::Request trashConfirmation(double selectedBytes);

} // namespace PurgeViewCopy
