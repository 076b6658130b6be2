// For the build on the platform's own API: text on a device context is the graphics device
// interface's.
#pragma once

#include <windows.h>
