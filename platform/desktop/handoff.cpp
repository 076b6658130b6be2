// The handoff of the user's picture to the program: a private directory written just before the
// program's read, entered for that read alone, and removed right after it.
#include "platform/desktop/handoff.h"

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/desktop/handoff_os.h"

namespace fs = std::filesystem;

namespace {

// The name the program opens.
constexpr const char* PICTURE_NAME = "image.raw";

struct HandoffState {
    fs::path dir;  // empty when nothing is prepared
    bool entered = false;
};
HandoffState handoff;

// Removes what this file made in dir, and dir itself: nothing else, so that a directory
// someone put something else into is left as it is.
void RemoveMade(const fs::path& dir) {
    std::error_code ignored;
    fs::remove(dir / PICTURE_NAME, ignored);
    fs::remove(dir, ignored);
}

// The process id in a name of the handoff's form, or -1.
long OwnerOf(const std::string& name) {
    const std::string prefix = HANDOFF_PREFIX;
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    const char* digits = name.c_str() + prefix.size();
    char* end = nullptr;
    const long pid = std::strtol(digits, &end, 10);
    return end != digits && *end == '-' && pid > 0 ? pid : -1;
}

}  // namespace

void HANDOFF_Sweep() {
    std::error_code error;
    const long self = HOS_ProcessId();
    for (const fs::directory_entry& entry : fs::directory_iterator(HOS_Base(), error)) {
        const long pid = OwnerOf(entry.path().filename().string());
        if (pid > 0 && pid != self && HOS_Stale(entry.path(), pid)) {
            RemoveMade(entry.path());
        }
    }
}

bool HANDOFF_Prepare(const std::vector<std::uint8_t>& raw, std::string* reason) {
    HANDOFF_Discard();
    // An exit() anywhere (a failed start-up's immediate exit) takes the directory with it.
    static const bool discard_at_exit = std::atexit(HANDOFF_Discard) == 0;
    static_cast<void>(discard_at_exit);
    fs::path dir;
    const std::string prefix = HANDOFF_PREFIX + std::to_string(HOS_ProcessId()) + "-";
    if (!HOS_MakePrivate(HOS_Base(), prefix, &dir, reason)) {
        return false;
    }
    std::ofstream out(dir / PICTURE_NAME, std::ios::binary);
    out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    out.close();
    if (!out) {
        *reason = (dir / PICTURE_NAME).string() + ": the picture could not be written";
        RemoveMade(dir);
        return false;
    }
    handoff.dir = dir;
    return true;
}

bool HANDOFF_Enter(std::string* reason) {
    if (handoff.dir.empty() || handoff.entered) {
        return true;
    }
    if (!HOS_Switch(handoff.dir, reason)) {
        RemoveMade(handoff.dir);
        handoff.dir.clear();
        return false;
    }
    handoff.entered = true;
    return true;
}

bool HANDOFF_Leave() {
    if (!handoff.entered) {
        return false;
    }
    HANDOFF_Discard();
    return true;
}

void HANDOFF_Discard() {
    if (handoff.entered) {
        HOS_Back();
    }
    if (!handoff.dir.empty()) {
        RemoveMade(handoff.dir);
    }
    handoff = HandoffState{};
}
