// Reading a picture's file whole, the one way that never blocks and never reads what is not a
// file: one implementation per system (platform/posix/picture_file.cpp;
// picture_file_std.cpp where there is no POSIX).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the regular file at path (UTF-8) into *bytes. A directory, a FIFO, a device or a
// socket is refused unopened or unread, as is a file larger than limit bytes; false gives the
// reason (the system's where it has one).
bool PFILE_Read(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                std::string* reason);
