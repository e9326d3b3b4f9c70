#pragma once

#include "engine/ZiveApp.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

// Turns what the engine prints for "uninstall --list" into application rows.
// The output is not trusted to have one shape: JSON on either stream, bare or
// wrapped in an object, possibly cut off and mixed with progress text, or a
// plain text table. Whatever cannot be read becomes a notice or one line that
// may be shown. Pure functions; any thread.
namespace UninstallList {

struct Rows {
    QList<ZiveApp> apps; // never empty, no two with the same id()
    bool partial = false; // the list may be incomplete
    bool operator==(const Rows&) const = default;
};
struct Notice {
    QString text; // nothing to list, and why
    bool operator==(const Notice&) const = default;
};
struct Failure {
    QString text; // one line of the engine's output, or a fixed sentence
    bool operator==(const Failure&) const = default;
};
using Outcome = std::variant<Rows, Notice, Failure>;

Outcome parse(const QString& standardOutput, const QString& standardError, qint32 exitCode);

// The one line of an engine output that may be shown, or "The application
// list didn’t come back.". Lines naming the engine are logged and skipped.
QString presentable(const QString& text);

// The applications of one JSON value: an array, or an object holding one
// under "apps", "applications" or "items". An empty array gives an empty
// list; anything else unreadable gives nothing.
std::optional<QList<ZiveApp>> apps(const QByteArray& json);

// Exposed for their tests.
QList<QByteArray> jsonValues(const QString& text);
std::optional<QByteArray> recoveredArray(const QString& text);
QList<ZiveApp> parseTable(const QString& text);
QStringList columnsSeparatedByGap(const QString& line);

} // namespace UninstallList
