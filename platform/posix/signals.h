// The quit signals (SIGINT, SIGTERM, SIGHUP) always end the process: as the program's own quit
// while it can answer, and by a deadline when it cannot; SIGPIPE never does.
#pragma once

// How long after the first quit signal the process ends itself when it has not ended by then.
inline constexpr unsigned SIGNALS_DEADLINE_S = 2;

// Called by the backend's start once descriptors 0, 1 and 2 are open, before any step that can
// block (the display's start, a picture that is a pipe): SIGPIPE is ignored, so that a closed pipe
// costs only the lines written into it; each quit signal not inherited as ignored is caught from
// now on, without restarting the call it interrupts. The first one arms a deadline of
// SIGNALS_DEADLINE_S seconds, never pushed back by later ones, after which the process ends with
// a line on standard error and exit code 1 (it was blocked where it could not answer). SIGHUP
// counts as SIGTERM. A SIGALRM from anywhere else changes nothing. Once per process.
void SIGNALS_Start();

// Called by the backend to start a library that turns SIGINT and SIGTERM into its own quit
// request (SDL's event queue): runs start with the quit signals held back, then keeps the
// library's handler behind ours, so that each quit signal (SIGHUP too) reaches it as SIGTERM
// or SIGINT; a quit signal that came before reaches it now. Returns what start returned.
bool SIGNALS_Adopt(bool (*start)());

// Called by the backend around one step that waits on another program with no time limit of
// its own (SDL waiting for the window manager to map or unmap the window): when the step has
// not returned seconds later, line is written to standard error and the process ends with exit
// code 1 at once, as it does when a quit is not answered. line must live until
// SIGNALS_StepDone; one step at a time. A quit signal during the step keeps its own deadline.
void SIGNALS_StepStart(unsigned seconds, const char* line);
void SIGNALS_StepDone();

// Whether a quit signal has come. The backend's start-up steps refuse to go on after one.
bool SIGNALS_QuitAsked();
