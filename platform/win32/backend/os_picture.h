// Decoding a picture through the platform's own image decoders (WIC), whether a process still
// runs (for the handoff's sweep) and the file of a drop, seen from the layer's side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Decodes size bytes of an image file (any format WIC has a decoder for; a GIF's first frame)
// into *rgba: width x height pixels of red, green, blue, alpha, not premultiplied, rows packed.
// A picture of more than max_pixels pixels is refused from its header, before its pixels are
// made: false with its size in *width and *height and *reason empty. *orientation is the EXIF
// orientation (1 to 8; 1 when there is none). False with the decoder's reason otherwise.
bool OSPIC_Decode(const std::uint8_t* bytes, std::size_t size, std::int64_t max_pixels, int* width,
                  int* height, int* orientation, std::vector<std::uint8_t>* rgba,
                  std::string* reason);

// Whether the process of that id still runs.
bool OSPIC_ProcessAlive(long pid);

// The first file of a drop on the window, UTF-8, from a WM_DROPFILES handle; empty when none.
std::string OSPIC_DroppedFile(void* drop);
