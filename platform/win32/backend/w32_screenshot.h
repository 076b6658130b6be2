// Screenshots of the native backend: the frame last shown, exact, as a PNG in the current
// directory under a name no file has yet.
#pragma once

#include <ctime>
#include <string>

// Writes the frame (words 0x00RRGGBB, rows pitch bytes apart; null when none is shown) as
// bandroll-YYYYmmdd-HHMMSS[-N].png named for when, never replacing a file. *line says what
// happened in one line for the user ("Screenshot saved: PATH" or why not); true when saved.
bool W32SHOT_Save(std::time_t when, const void* pixels, int pitch, int width, int height,
                  std::string* line);
