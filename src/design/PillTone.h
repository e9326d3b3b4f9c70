#pragma once

#include <QString>

#include <optional>

// The tones of a pill, onto which engine and feature states are mapped. QML
// passes them as their case names ("ok", "warn" ...).
enum class PillTone { neutral, ok, warn, bad, info, muted };

QString toString(PillTone tone);
std::optional<PillTone> pillToneFromString(const QString& text);
