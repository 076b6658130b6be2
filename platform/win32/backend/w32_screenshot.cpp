// Screenshots of the native backend: WIC's PNG of the frame under the shared naming, made new in
// the shared choice of folder.
#include "platform/win32/backend/w32_screenshot.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/desktop/screenshot_folder.h"
#include "platform/desktop/screenshot_name.h"
#include "platform/win32/backend/os_file.h"
#include "platform/win32/backend/os_folder.h"
#include "platform/win32/backend/os_png.h"

// Saves a frame in two steps: a folder is settled and made first, then the picture is encoded and
// written under a name not yet taken. The folder named by the environment variable wins over the
// user's pictures folder. Failures come back as false with a sentence ready to show, and
// W32SHOT_Save fills its line on success too.
bool W32SHOT_Folder(std::string* folder, std::string* why) {
    if (!SHOT_Chosen(std::getenv(SHOT_FOLDER_VARIABLE), folder)) {
        std::string reason;
        if (!OSFOLDER_Pictures(folder, &reason)) {
            *why = "Screenshot not saved: " + reason + " (set " + SHOT_FOLDER_VARIABLE + ")";
            return false;
        }
    }
    return SHOT_MakeFolder(*folder, why);
}

bool W32SHOT_Save(const std::string& folder, std::time_t when, const void* pixels, int pitch,
                  int width, int height, std::string* line) {
    std::vector<std::uint8_t> png;
    std::string reason;
    // Encoded once in memory before any file is made, so a failed encoding leaves nothing on disk.
    if (!OSPNG_Encode(pixels, pitch, width, height, &png, &reason)) {
        *line = "Screenshot not saved: " + reason;
        return false;
    }
    // Only a taken name moves on to the next number: with 1 and 2 taken, the third try writes. Any
    // other failure ends the search at once.
    for (int n = 1; n <= SHOT_MAX_SAME_SECOND; ++n) {
        // Either separator ends a folder here; a doubled one is read as one.
        const std::string name = folder + "\\" + SHOT_Name(when, n);
        switch (OSFILE_CreateNew(name, png.data(), png.size(), &reason)) {
            case OSFILE_Result::WRITTEN:
                *line = "Screenshot saved: " + OSFILE_FullPath(name);
                return true;
            case OSFILE_Result::EXISTS:
                continue;
            case OSFILE_Result::FAILED:
                *line = "Screenshot not saved: " + OSFILE_FullPath(name) + " (" + reason + ")";
                return false;
        }
    }
    *line =
        "Screenshot not saved: every name for this second is taken in " + OSFILE_FullPath(folder);
    return false;
}
