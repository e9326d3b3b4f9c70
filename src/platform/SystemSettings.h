#pragma once

#include <QString>

#include <optional>

// Opens a pane of the system's settings application by its deep link. Where
// the system has no such application (this Linux build), nothing opens and
// the answer is false, so callers can tell the user where to look instead.
namespace SystemSettings {

bool open(const QString& deepLink);

// Whether the panes can be opened at all: views leave out the buttons that
// would open one when they cannot (false here).
bool available();

// Replaces the answer of available() (nothing restores the platform's).
// Tests only.
void setAvailableForTesting(std::optional<bool> available);

} // namespace SystemSettings
