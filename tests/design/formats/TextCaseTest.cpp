/*
 * Runs a table of texts through TextCase::capitalized and compares the results as UTF-8, including
 * spacing, which must survive unchanged.
 */
#include "design/formats/TextCase.h"

#include <gtest/gtest.h>

namespace {

// Every caller's texts: status words, session commands, monograms.
TEST(TextCaseTest, EachWordStartsUpperCaseAndGoesOnLowerCase)
{
    // A digit or emoji uses up the word's start, so "2fa" keeps its small f. A combining accent
    // starts no new word, ß grows to two letters, and letters beyond 16 bits must be mapped as
    // whole surrogate pairs.
    const std::pair<const char*, const char*> cases[] = {
        {"vERIFIED", "Verified"},
        {"about to FAIL", "About To Fail"},
        {"not SUPPORTED  now", "Not Supported  Now"},
        {"empty-trash", "Empty-Trash"},
        {"CLEAN", "Clean"},
        {"big files", "Big Files"},
        {"startup", "Startup"},
        {"2fa codes", "2fa Codes"},
        {"x\tyz", "X\tYz"},
        {"line\u2028break", "Line\u2028Break"},
        {"\u00e9clair caf\u00c9", "\u00c9clair Caf\u00e9"},
        {"e\u0301t\u00e9", "E\u0301t\u00e9"},
        {"\U0001F600smile", "\U0001F600smile"},
        {"\u00dfoo", "SSoo"},
        {"\U00010428\U00010429", "\U00010400\U00010429"},
        {"", ""},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(TextCase::capitalized(QString::fromUtf8(text)).toStdString(), expected) << text;
}

} // namespace
