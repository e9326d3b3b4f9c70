#pragma once

#include "engine/ZiveInstaller.h"

#include <optional>

// The switchboard's rule for installing the engine: in fixture mode the
// install command is recorded and counts as done, under unit tests without a
// fixture home it is refused, and otherwise it runs. Nothing here ever
// reaches the network in those two modes.
namespace ZiveInstallGate {

std::optional<Expected<Done, ZiveInstallError>> decide(const ZiveInstallPlan& plan);

// Makes decide() the gate of every gated installer (idempotent).
void install();

} // namespace ZiveInstallGate
