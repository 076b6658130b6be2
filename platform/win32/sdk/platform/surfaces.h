// For the build on the platform's own API: the display device and its surfaces are DirectDraw's.
#pragma once

#include <windows.h>

#include <ddraw.h>
