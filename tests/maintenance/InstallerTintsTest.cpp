/*
 * Checks that a file's tint follows from its name's extension, with teal for the rest.
 */
#include "maintenance/InstallerTints.h"

#include <gtest/gtest.h>

namespace {

TEST(InstallerTintsTest, InstallerFilesByExtension)
{
    // Only the last extension counts, in either case: a.zip.dmg is teal, a.dmg.zip indigo. In .pkg
    // the dot comes first, so it counts as having none.
    const std::pair<const char*, ColorToken> cases[] = {
        {"Setup.pkg", ColorToken::orange},   {"SETUP.PKG", ColorToken::orange}, {"Tools.mpkg", ColorToken::orange},
        {"Xcode_15.xip", ColorToken::purple}, {"archive.zip", ColorToken::indigo}, {"debian.iso", ColorToken::pink},
        {"Firefox.dmg", ColorToken::teal},    {"README", ColorToken::teal},      {"name.", ColorToken::teal},
        {".pkg", ColorToken::teal},           {"a.zip.dmg", ColorToken::teal},   {"a.dmg.zip", ColorToken::indigo},
    };
    for (const auto& [name, token] : cases) {
        InstallerFile file;
        file.name = QString::fromLatin1(name);
        EXPECT_EQ(InstallerTints::tint(file), token) << name;
    }
}

} // namespace
