// The user's picture on Windows: PIC_Decode through WIC, and the handoff's system side: a
// folder of its own in the user's temporary folder, process ids, the current directory.
#include <process.h>

#include <random>
#include <system_error>
#include <vector>

#include "platform/desktop/handoff_os.h"
#include "platform/desktop/picture.h"
#include "platform/win32/backend/os_picture.h"

namespace {

// The decoded pixels, held from PIC_Decode to PIC_Release.
std::vector<std::uint8_t> decoded;

// The directory the process started in, while a handoff holds another.
std::filesystem::path start_dir;

}  // namespace

bool PIC_Decode(const std::uint8_t* bytes, std::size_t size, const std::string& /*type*/,
                PIC_Image* image, std::string* reason) {
    int width = 0;
    int height = 0;
    int orientation = 1;
    constexpr std::int64_t MAX_PIXELS = static_cast<std::int64_t>(PIC_MAX_PIXEL_BYTES / 4);
    if (!OSPIC_Decode(bytes, size, MAX_PIXELS, &width, &height, &orientation, &decoded, reason)) {
        if (reason->empty()) {
            *reason = PIC_TooLarge(static_cast<std::uint64_t>(width) * height * 4);
        }
        std::vector<std::uint8_t>().swap(decoded);
        return false;
    }
    *image = PIC_Image{decoded.data(), width, height, width * 4, 4, orientation, nullptr};
    return true;
}

void PIC_Release(PIC_Image* image) {
    std::vector<std::uint8_t>().swap(decoded);
    *image = PIC_Image{};
}

std::filesystem::path HOS_Base() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::temp_directory_path(error);
    return error ? std::filesystem::path(".") : base;
}

bool HOS_MakePrivate(const std::filesystem::path& base, const std::string& prefix,
                     std::filesystem::path* made, std::string* reason) {
    // The user's temporary folder is the user's alone; the name only has to be new.
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 16; ++attempt) {
        const std::filesystem::path dir = base / (prefix + std::to_string(random() % 1000000));
        if (std::filesystem::create_directory(dir, error)) {
            *made = dir;
            return true;
        }
        if (error) {
            break;
        }
    }
    *reason = base.u8string().empty()
                  ? "no temporary folder"
                  : std::string(reinterpret_cast<const char*>(base.u8string().c_str())) + ": " +
                        (error ? error.message() : "no new name");
    return false;
}

long HOS_ProcessId() {
    return static_cast<long>(_getpid());
}

bool HOS_Stale(const std::filesystem::path& entry, long pid) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::symlink_status(entry, error)) &&
           !OSPIC_ProcessAlive(pid);
}

bool HOS_Switch(const std::filesystem::path& dir, std::string* reason) {
    std::error_code error;
    start_dir = std::filesystem::current_path(error);
    if (!error) {
        std::filesystem::current_path(dir, error);
    }
    if (error) {
        *reason = error.message();
        start_dir.clear();
        return false;
    }
    return true;
}

void HOS_Back() {
    if (!start_dir.empty()) {
        std::error_code ignored;
        std::filesystem::current_path(start_dir, ignored);
        start_dir.clear();
    }
}
