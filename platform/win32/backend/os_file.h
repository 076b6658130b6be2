// Files a service writes for the user, seen from the layer's side: made new, never replacing
// one. Implemented on the platform's SDK.
#pragma once

#include <cstddef>
#include <string>

enum class OSFILE_Result { WRITTEN, EXISTS, FAILED };

// Creates the file at path, which must not exist yet, and writes size bytes into it. EXISTS
// when a file of that name is there (left untouched); FAILED with *reason otherwise, and a
// file made but not fully written is removed again.
OSFILE_Result OSFILE_CreateNew(const std::string& path, const void* bytes, std::size_t size,
                               std::string* reason);

// The absolute form of a path relative to the current directory (path itself on failure).
std::string OSFILE_FullPath(const std::string& path);
