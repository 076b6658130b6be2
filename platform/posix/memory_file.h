// Memory another process maps: an anonymous shared-memory file of a given size.
#pragma once

#include <cstddef>

// Called by the present paths (X11 images by descriptor, Wayland buffers) for memory a display
// server maps: a new anonymous file of size bytes, closed on exec and never executable (sealed
// so where the kernel can, which a hardened system, vm.memfd_noexec=2, requires). Under a
// file-size limit (ulimit -f) the size fails as an error with EFBIG, never as SIGXFSZ. Returns
// the descriptor, owned by the caller, or -1 with errno set.
int MEMFILE_Make(const char* name, std::size_t size);
