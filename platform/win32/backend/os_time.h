// The platform's millisecond clocks, seen from the layer's side.
#pragma once

#include <cstdint>

// The system's tick count and the multimedia timer, each 32-bit and wrapping.
std::uint32_t OSTIME_TickCount();
std::uint32_t OSTIME_MultimediaTime();
