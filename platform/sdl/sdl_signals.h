// SIGINT and SIGTERM end the process always: as the program's own quit while it can answer,
// and a deadline for when it cannot.
#pragma once

// Called by the video start once SDL's event queue runs (SDL has then made SIGINT and SIGTERM
// quit requests): from now on either signal also starts a deadline of QUIT_DEADLINE_S seconds,
// after which the process ends itself with a line on standard error and exit code 1, because
// the program never got the request (blocked inside SDL on a compositor that stopped
// answering). A signal inherited as ignored stays ignored. Once per process.
inline constexpr unsigned QUIT_DEADLINE_S = 2;
void QUIT_Guard();

// Called by the event pump when it hands a quit request to the program: the deadline is off.
void QUIT_Answered();

// Called by the window table around a window's teardown, which waits on the display (SDL's
// Wayland driver makes a round trip there): after a quit signal the deadline runs again
// until the teardown has ended, so a compositor that stopped answering cannot hold the exit.
void QUIT_TeardownBegins();
void QUIT_TeardownEnded();
