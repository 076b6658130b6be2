// Frames as PNG files on a POSIX system, written with libpng.
#pragma once

#include <ctime>
#include <string>

// Writes a width x height frame (words 0x00RRGGBB, rows pitch bytes apart) as a PNG in dir,
// named from when in local time (SHOT_Name: -2, -3 ... within the same second); an existing
// file is never replaced, and a file whose write fails is not left behind. *line gets the one
// line for the user: the path saved, or why nothing was. Called for F12 with the frame last
// shown. libpng is opened on the first call, not linked.
bool PNGFILE_Save(const char* dir, std::time_t when, const void* pixels, int pitch, int width,
                  int height, std::string* line);
