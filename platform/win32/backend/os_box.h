// Message boxes and the standard streams, seen from the layer's side. Implemented on the
// platform's SDK.
#pragma once

#include <string>

// Shows the platform's modal box (no owner, in front) and waits for it to be dismissed. text
// and caption are UTF-8 (a folder's name may be in any script), taken as the ANSI code page
// where they are not. type is MessageBoxA's own; returns the button's id, 0 when no box could
// be shown.
int OSBOX_Show(const char* text, const char* caption, unsigned type);

// Writes text to standard error (error true) or standard output, when the process has that
// stream: a program of the windowed kind has one only when it was given one (redirected, or
// started from a console that passes its own). False when there is none or it failed.
bool OSBOX_WriteStream(bool error, const char* text);

// The system's reason for the last call of this thread that failed, in words (UTF-8, one line),
// for a line or a box; "error N" where the system has no words for it.
std::string OSBOX_LastError();
