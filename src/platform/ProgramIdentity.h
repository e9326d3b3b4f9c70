#pragma once

#include <QString>

// The program's one identity. Folder names, notification names and the
// staging cache all derive from these constants, so they never drift apart.
namespace ProgramIdentity {

inline constexpr const char* kName = "Larkspan";
inline constexpr const char* kBundleIdentifier = "app.larkspan.Larkspan";

// The main window's object name: confirmations attach to the window of
// this name before any other.
inline constexpr const char* kMainWindowName = "main";

inline QString name() { return QString::fromLatin1(kName); }
inline QString bundleIdentifier() { return QString::fromLatin1(kBundleIdentifier); }

// The bundle identifier without its last component ("app.larkspan").
inline QString bundleIdentifierPrefix()
{
    const QString id = bundleIdentifier();
    const qsizetype dot = id.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? id : id.left(dot);
}

} // namespace ProgramIdentity
