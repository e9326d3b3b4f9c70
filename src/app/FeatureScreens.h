#pragma once

#include "app/shell/Feature.h"

#include <QUrl>

// Which QML component draws each feature's screen. A finished screen is
// wired by one line in the table (FeatureScreens.cpp); every screen takes
// its store as the property `store`. Features without an entry show their
// title only, so nothing pretends to work before it does.
namespace FeatureScreens {

// The screen's component, or an empty URL while the feature has none.
QUrl screen(Feature feature);

} // namespace FeatureScreens
