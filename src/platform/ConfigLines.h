#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The line files other programs keep for the user (one entry a line, "#"
// starting a comment line): read through links (dotfile managers keep them
// elsewhere), a regular file only, within a small cap, strictly UTF-8.
namespace ConfigLines {

// The entries, in file order: split at every line break (line feed, carriage
// return, vertical tab, form feed, U+0085, U+2028, U+2029), trimmed of spaces
// and tabs, blank and "#" lines dropped. Nothing when the file is missing,
// unreadable, not a regular file, over the cap or not UTF-8.
std::optional<QStringList> read(const QString& path);

// The same for text already read.
QStringList entries(const QString& text);

} // namespace ConfigLines
