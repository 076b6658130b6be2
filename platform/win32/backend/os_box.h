// Message boxes and the standard streams, seen from the layer's side. Implemented on the
// platform's SDK.
#pragma once

// Shows the platform's modal box (no owner, in front) with text and caption in UTF-8 and waits
// for it to be dismissed. type is MessageBoxA's own; returns the button's id, 0 when no box
// could be shown.
int OSBOX_Show(const char* text, const char* caption, unsigned type);

// Writes text to standard error (error true) or standard output, when the process has that
// stream: a program of the windowed kind has one only when it was given one (redirected, or
// started from a console that passes its own). False when there is none or it failed.
bool OSBOX_WriteStream(bool error, const char* text);
