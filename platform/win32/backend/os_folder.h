// The user's pictures folder as the platform names it, seen from the layer's side. Implemented
// on the platform's SDK.
#pragma once

#include <string>

// The path of the user's Pictures known folder, whether or not it exists yet (the caller makes
// it). False with *reason (the platform's words) when the platform names none or its name
// cannot be written in the system's code page, which the file calls take.
bool OSFOLDER_Pictures(std::string* folder, std::string* reason);
