// The runs of the program on the user's own picture: the one named at start-up, then each one
// dropped on the window, and the fit key's choice, each handed to the program through the
// handoff (handoff.h) and run again in the same process (BACKEND_RunAgain).
#pragma once

#include <cstdint>
#include <string>

#include "platform/desktop/options.h"

// Called by the backend's start-up with the options in force: sweeps what ended processes
// left, then loads the picture the options name, if any, for the first run. False with the
// line to say ("bandroll: NAME: why"): start-up then ends with PRUN_FAILED_EXIT.
bool PRUN_Start(const OPT_Options& options, std::string* line);
inline constexpr int PRUN_FAILED_EXIT = 1;

// A file dropped on the window (UTF-8 path), from the backend's event pump: loaded under the
// fit in force. True when it is to be shown: the program's run is ended (a close request to its
// window) so that the next one reads it. False when it cannot be used, said in a note, the
// current picture going on.
bool PRUN_Dropped(const std::string& path, std::int64_t now_ns);

// The fit key (F9), from the desktop's policy: the fit steps places on in the cycle (fit, fill,
// stretch), named in a note. True when the picture is fitted anew and the run ended as for a
// drop; false when nothing is to be fitted (no picture was given or dropped: the fit is kept for
// the next, or the file is no longer readable, said in the note).
bool PRUN_NextFit(int steps, std::int64_t now_ns);

// The backend's calls around the program's read of its picture (HANDOFF_Enter and
// HANDOFF_Leave): the flip chain was made; the program called into the layer again. After a
// drop or a new fit the second shows a note naming the picture.
// now_ns, here and above, is the note's clock (BACKEND_NowNs) now.
void PRUN_ChainMade();
void PRUN_Called(std::int64_t now_ns);

// This file also answers BACKEND_RunAgain for the desktop backends: true when a dropped picture
// or a new fit waits for a run (the shared layer has been put back as at start first).
