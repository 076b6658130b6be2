// The command line as the platform holds it, seen from the layer's side. Implemented on the
// platform's SDK.
#pragma once

#include <string>
#include <vector>

// The process's arguments, the program's name first, split as the C runtime splits them but
// read from the platform's UTF-16 command line and given in UTF-8: the runtime's own argv
// comes through the ANSI code page, whose best-fit conversion turns characters it lacks into
// look-alikes (fullwidth digits into digits), so that a value the options would refuse on
// another platform would pass here. Empty when the platform gives none.
std::vector<std::string> OSARGS_Utf8();
