#pragma once

// The rules of Big & Forgotten Files.
namespace BigForgotten::Rules {

// The projection benchmark of the "--bp4-project" launch: prints its timing
// lines and tells whether it failed. The projection comes with the Big &
// Forgotten Files screen; until then there is nothing to measure and the run
// reports failure, so no one mistakes it for a passing benchmark.
bool releaseProjectFailed();

} // namespace BigForgotten::Rules
