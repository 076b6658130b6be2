// A picture for FFX_Init in a scratch directory, shared by the effect's benchmarks.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/effect.h"

namespace bench_picture {

inline constexpr int PIXELS = 640 * 480;

// FFX_Init reads image.raw from the current directory: give it one in a directory of its own,
// the current one until LeavePicture. Returns the directory to go back to, empty on failure.
inline std::filesystem::path EnterPicture(std::string& dir) {
    const std::filesystem::path home = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / "effect_bench_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        return {};
    }
    std::filesystem::current_path(dir);
    std::vector<char> bytes(std::size_t{PIXELS} * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = char(i * 7);
    }
    std::ofstream("image.raw", std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    return home;
}

inline void LeavePicture(const std::filesystem::path& home, const std::string& dir) {
    std::filesystem::current_path(home);
    std::filesystem::remove_all(dir);
}

inline bool LoadPicture(std::uint8_t* frame) {
    std::string dir;
    const std::filesystem::path home = EnterPicture(dir);
    if (home.empty()) {
        return false;
    }
    const int loaded = FFX_Init(frame);
    LeavePicture(home, dir);
    return loaded == 1;
}

}  // namespace bench_picture
