#pragma once

// How long the process has been running, from the kernel's record of its
// start; for the startup benchmark.
namespace StartupClock {

// Milliseconds since this process started; negative when unknown.
double millisecondsSinceProcessStart();

} // namespace StartupClock
