#pragma once

#include <QString>

// Word capitalisation, the one rule for every text shown with its words
// capitalised (status pills, session titles, monograms): each word's first
// character in upper case and its other characters in lower case. A word
// starts after white space or punctuation, so "empty-trash" reads
// "Empty-Trash" and "NOT SUPPORTED" reads "Not Supported"; marks, digits and
// symbols belong to their word. A character outside the basic plane is cased
// whole; one whose upper case is longer ("ß") takes all of it.
namespace TextCase {

QString capitalized(const QString& text);

// A name from the disk on one line: each line or paragraph break, control
// or format character becomes a space.
QString oneLine(const QString& text);

} // namespace TextCase
