#pragma once

#include "junk/rules/JunkWhitelistHome.h"
#include "platform/Expected.h"

#include <QString>
#include <QStringList>

// Why the skip list could not be read or changed. Every case reads the same
// to the user; the kind says what the store should log.
struct JunkWhitelistError {
    enum class Kind {
        unreadable,   // the file exists but could not be read; it is left alone
        notUtf8,      // the file is not valid UTF-8; it is left alone
        unsafePath,   // the path holds a line break or another control character
        noteMark,     // the path holds " # ", where a line's note begins
        createFolder, // the folder of the file could not be created
        write,        // the file could not be written
    };
    Kind kind = Kind::write;
    QString systemDescription; // the failing layer's own text, for logs
    bool operator==(const JunkWhitelistError&) const = default;

    QString description() const;
    QString recoverySuggestion() const;
};

// The skip list: paths that must never be cleaned, one rule a line in the
// cleanup engine's own configuration file (shared with the engine, so its
// text is edited line by line and never rewritten wholesale). Pure functions
// of text except read() and write().
//
// A line is trimmed of spaces and tabs; an empty line or one starting with
// "#" is a comment; otherwise the rule is the text before the first " # ",
// trimmed, normalised against the home (SystemJunkClassifier::normalize). A
// rule covers a path equal to it or below it, comparing exactly and
// case-sensitively.
namespace JunkWhitelist {

// <home>/.config/zive/whitelist
QString fileURL(const QString& home);

// The file's text, kept exactly (a byte-order mark included). A missing file
// is empty text; a file that exists but cannot be read, or is not UTF-8, is
// an error, so that an edit never replaces it.
Expected<QString, JunkWhitelistError> read(const QString& url);

// The rules of the file at `url`; none when it cannot be read.
QStringList rules(const QString& url, const QString& home);

// The rules of the text, in file order, repeats kept.
QStringList parse(const QString& text, const QString& home);

bool matches(const QString& path, const QStringList& rules);

// The rule that protects the path: an equal rule first, else the longest
// ancestor rule (the first of equally long ones); empty when none does.
QString matchingRule(const QString& path, const QStringList& rules);

// The text with a rule for the path appended as its full normalised path;
// unchanged when the path or an ancestor is already listed. A path holding a
// line break or another control character is refused (written into the file
// it would become further rules), and so is one holding " # " (it would read
// back as a shorter path and a note).
Expected<QString, JunkWhitelistError> adding(const QString& path, const QString& text,
                                             const QString& home);

// The text without the lines whose rule is exactly `rule` (normalised); every
// other line, comment and line ending stays as it was.
QString removing(const QString& rule, const QString& text, const QString& home);

// Writes the text as UTF-8, atomically, creating the folders first.
Expected<Done, JunkWhitelistError> write(const QString& text, const QString& url);

} // namespace JunkWhitelist
