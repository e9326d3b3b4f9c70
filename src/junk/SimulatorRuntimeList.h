#pragma once

#include "junk/SystemJunkCandidate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The rules over the simulator tool's runtime list (its "simctl runtime list
// -j" answer): which runtimes are offered as junk, and which identifiers may
// ever be handed to the tool's delete verb. Pure: no tool runs here.
namespace SimulatorRuntimeList {

// One runtime offered for deletion.
struct Image {
    QString uuid; // the runtime image identifier
    QString name;
    QString path; // its location, or "runtime:" and the identifier
    double bytes = 0;
    bool unavailable = true;
    bool operator==(const Image&) const = default;
};

// The section every runtime candidate is listed under.
QString sectionName(); // "Unavailable Simulator Runtimes"

// The runtimes the tool marks both deletable and unavailable, with an
// identifier that may be passed to it, in the list's key order. Output that
// does not parse, or is not an object of rows, gives none.
QList<Image> images(const QByteArray& json);

// The row's "deletable" as a Boolean (a number counts by its truth); false
// when it is missing or of another type.
bool isDeletableFlag(const QJsonObject& row);

// A non-blank "unusableSubstate", else a "state" of "unusable",
// "unavailable" or "error" in any letter case.
bool isUnavailable(const QJsonObject& row);

// The value trimmed, unless it is missing, empty, begins with "-" (it would
// read as an option) or is "all" in any letter case (the tool's word for
// every runtime).
std::optional<QString> deleteIdentifier(const std::optional<QString>& value);

// The accepted one of the key and the row's "identifier"; nothing when both
// are accepted but differ, or neither is.
std::optional<QString> imageIdentifier(const QString& key, const QJsonObject& row);

// One System Junk candidate per image, in image order.
QList<SystemJunkCandidate> unavailableCandidates(const QByteArray& json);

// The identifiers of the images: what may be deleted at this moment.
QSet<QString> deletableIdentifiers(const QByteArray& json);

// The tool's arguments for deleting one runtime ("simctl" "runtime" "delete"
// and the trimmed identifier), or nothing when the identifier is refused or
// not among `listed`.
std::optional<QStringList> deletionArguments(const QString& identifier, const QSet<QString>& listed);

} // namespace SimulatorRuntimeList
