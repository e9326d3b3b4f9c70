#pragma once

#include <QString>

#include <functional>

// Where the engine's skip list lives: under this home folder. The runtime
// switchboard rebinds it to the fixture home.
namespace JunkWhitelist {

QString resolvedHome();
// An empty function restores the current user's home folder.
void setResolvedHome(std::function<QString()> source);

} // namespace JunkWhitelist
