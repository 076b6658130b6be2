// How the SDL2 backend says that something failed, and the code it ends with when it must end
// at once.
#pragma once

// Writes "<what>: <SDL's reason>" on one line to standard error; what says what failed.
// Called by any file of the backend right after an SDL call failed.
void REPORT_Failure(const char* what);

// The exit code of the backend's immediate exits (_exit, where nothing may run any more: a
// display connection that broke, a signal while a message box waits). The same code the
// program returns when a start-up step fails, so that a caller tells "did not run to its
// end" from a run that ended as asked.
inline constexpr int REPORT_IMMEDIATE_EXIT = 1;

// Writes line (whole, with its newline) to standard error and ends the process at once with
// REPORT_IMMEDIATE_EXIT, running no exit handler: for a display connection that broke, where
// every clean-up would talk to it. Async-signal-safe: Xlib's I/O error handler and the
// Wayland watch thread call it.
[[noreturn]] void REPORT_EndAtOnce(const char* line);
