// For the build on the platform's own API: GetTickCount from the kernel, timeGetTime from the
// multimedia library.
#pragma once

#include <windows.h>

#include <mmsystem.h>
