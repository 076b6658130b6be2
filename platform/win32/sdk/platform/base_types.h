// For the build on the platform's own API: the integer types, handles and results come from the
// SDK.
#pragma once

#include <windows.h>
