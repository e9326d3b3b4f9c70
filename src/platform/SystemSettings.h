#pragma once

#include <QString>

// Opens a pane of the system's settings application by its deep link. Where
// the system has no such application (this Linux build), nothing opens and
// the answer is false, so callers can tell the user where to look instead.
namespace SystemSettings {

bool open(const QString& deepLink);

} // namespace SystemSettings
