// Reading a picture's file where there is no POSIX (Windows): the path's kind asked first (the
// system has no FIFOs in its file names, and devices such as NUL are not regular files), then
// the file read whole through the standard library.
#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/desktop/picture_file.h"

namespace {

std::string Megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

}  // namespace

bool PFILE_Read(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                std::string* reason) {
    const std::filesystem::path file(reinterpret_cast<const char8_t*>(path.c_str()));
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(file, error);
    if (error) {
        *reason = error.message();
        return false;
    }
    if (std::filesystem::is_directory(status)) {
        *reason = std::make_error_code(std::errc::is_a_directory).message();
        return false;
    }
    if (!std::filesystem::is_regular_file(status)) {
        *reason = "it is not a picture file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) {
        *reason = error.message();
        return false;
    }
    if (size > limit) {
        *reason = "at " + Megabytes(size) + " it is larger than the " + Megabytes(limit) +
                  " a picture may be";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        *reason = std::make_error_code(std::errc::permission_denied).message();
        return false;
    }
    bytes->resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes->data()), static_cast<std::streamsize>(size));
    bytes->resize(static_cast<std::size_t>(in.gcount()));
    return true;
}
