// Screenshots of the native backend: the frame last shown, exact, as a PNG in the user's
// Pictures folder (or the one they chose) under a name no file has yet.
#pragma once

#include <ctime>
#include <string>

// The folder for screenshots, made if missing: BANDROLL_SCREENSHOT_DIR when set, else the
// user's Pictures known folder; never the current directory, which for a shortcut's start is
// the program's own. False with *why (a line for the user). Called for each F12.
bool W32SHOT_Folder(std::string* folder, std::string* why);

// Writes the frame (words 0x00RRGGBB, rows pitch bytes apart, a frame shown) into
// folder as bandroll-YYYYmmdd-HHMMSS[-N].png named for when, never replacing a file. *line
// says what happened in one line for the user ("Screenshot saved: PATH" or why not); true
// when saved.
bool W32SHOT_Save(const std::string& folder, std::time_t when, const void* pixels, int pitch,
                  int width, int height, std::string* line);
