#pragma once

// The CPU time the calling thread has used, user and system together, in
// seconds; the largest finite double when the system cannot tell. Work on
// other threads does not count.
namespace ThreadCPU {

double seconds();

} // namespace ThreadCPU
