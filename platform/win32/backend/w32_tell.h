// What the native backend tells the user outside the program's own boxes: lines on the standard
// streams where the process has them, else (for what must be seen) a box.
#pragma once

#include <string>

// Writes text (one or more whole lines) to standard error (error true) or standard output.
// Without that stream, with box true the text is shown in a box captioned "bandroll" (an error
// or an information box) and the call returns once it is dismissed; with box false it is
// dropped (the --verbose line, the screenshot's line).
void W32TELL_Line(bool error, const std::string& text, bool box);
