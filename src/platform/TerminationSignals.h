#pragma once

// A request from outside to end (SIGTERM, which the session sends as it logs
// out, or SIGINT from a terminal) quits the application's event loop, so the
// program ends the way it does when the user quits it: its stores finish,
// its child waits are stopped and nothing is left running. A second request
// after that ends the process at once, as the signal does by default.
namespace TerminationSignals {

// Installs the handlers; once, after the application object exists, on its
// thread. Later calls do nothing.
void quitApplicationOnRequest();

} // namespace TerminationSignals
