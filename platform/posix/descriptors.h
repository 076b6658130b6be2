// The process's standard descriptors: kept open, and standard error held while a library that
// writes its own lines there starts.
#pragma once

#include <string>

// Called by the backend first thing at start-up: opens /dev/null on each of descriptors 0, 1
// and 2 that is closed, so that no later descriptor (a display connection) takes its number
// and the program's own lines never go into it. False when one cannot be opened.
bool DESCRIPTORS_OpenStandard();

// Called by the backend at start-up, after DESCRIPTORS_OpenStandard: makes sure the process may
// have DESCRIPTORS_NEEDED descriptors open, raising its soft limit towards the hard one if it must.
// False, with the line to say in why, when the hard limit (ulimit -n) is lower.
inline constexpr int DESCRIPTORS_NEEDED = 16;
bool DESCRIPTORS_Enough(std::string* why);

// Called by the backend around a library call whose own lines on standard error are to be
// judged before they are shown (Xlib's reason for a refused connection): from
// DESCRIPTORS_HoldStderr until DESCRIPTORS_ReleaseStderr, standard error goes to a file of its own,
// and the release puts the descriptor back and hands over what was written. False from the hold
// (nothing held, the release then hands back nothing) when no descriptor is to be had for it.
bool DESCRIPTORS_HoldStderr();
std::string DESCRIPTORS_ReleaseStderr();
