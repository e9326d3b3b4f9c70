#pragma once

// The GUI thread's rule for calls that wait on a child process (engine runs,
// the installer, system tools): they are refused there, since the interface
// would freeze for as long as the child runs. A debug build stops at the
// refusal with an assertion; a release build returns the caller's error.
namespace GuiThread {

// True on the thread of the application object; false before one exists.
bool isCurrent();

// True when the caller must refuse: it runs on the GUI thread. `what` names
// the refused call in the assertion's message.
bool refusesBlockingWait(const char* what);

// Tests of the refusal itself turn the debug assertion off for their scope,
// to read the error a release build returns.
class ScopedAssertionOff {
public:
    ScopedAssertionOff();
    ~ScopedAssertionOff();
    ScopedAssertionOff(const ScopedAssertionOff&) = delete;
    ScopedAssertionOff& operator=(const ScopedAssertionOff&) = delete;
};

} // namespace GuiThread
