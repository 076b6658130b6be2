// For the build on the platform's own API: windows, messages, the cursor and message boxes come
// from the SDK.
#pragma once

#include <windows.h>
