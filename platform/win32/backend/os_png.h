// PNG encoding through the platform's own image encoder (WIC), seen from the layer's side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Encodes width x height pixels (32-bit 0x00RRGGBB words, rows pitch bytes apart) as an 8-bit
// RGB PNG into *png, exact. False with *reason when the encoder is missing or refused.
bool OSPNG_Encode(const void* pixels, int pitch, int width, int height,
                  std::vector<std::uint8_t>* png, std::string* reason);
