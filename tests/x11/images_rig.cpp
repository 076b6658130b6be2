// The X11 room's shared images on a live display, without SDL: opens them on a window of its
// own, puts a known pattern through them and reads the window back.
//
//   x11_images_rig [--segments]
//
// Prints "sharing WAY" (descriptor, segment id or none) and "shown" when the window shows
// the pattern, or what went wrong; exits 0 only when it was shown. --segments shares by
// segment id even where the server takes descriptors.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/x11_images.h"

namespace {

constexpr int SIZE = 64;

std::uint32_t PatternAt(int x, int y) {
    return static_cast<std::uint32_t>((x * 37 + y * 101) * 0x010203) & 0xFFFFFF;
}

}  // namespace

int main(int argc, char** argv) {
    X11IMG_AvoidDescriptors(argc > 1 && std::strcmp(argv[1], "--segments") == 0);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::printf("no display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, SIZE, SIZE, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XSync(display, False);
    std::string why;
    if (!X11IMG_Open(display, window, &why)) {
        std::printf("refused: %s\n", why.c_str());
        return 1;
    }
    std::printf("sharing %s\n", X11IMG_Sharing());
    X11IMG_Image image;
    if (!X11IMG_Make(SIZE, SIZE, &image)) {
        std::printf("no image\n");
        return 1;
    }
    for (int y = 0; y < SIZE; ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(image.pixels + std::ptrdiff_t{y} * image.pitch);
        for (int x = 0; x < SIZE; ++x) {
            row[x] = PatternAt(x, y);
        }
    }
    X11IMG_Put(image, 0, 0, SIZE, SIZE, 0, 0);
    if (!X11IMG_Sync()) {
        std::printf("the put was refused\n");
        return 1;
    }
    XImage* back = XGetImage(display, window, 0, 0, SIZE, SIZE, AllPlanes, ZPixmap);
    int wrong = 0;
    for (int y = 0; back != nullptr && y < SIZE; ++y) {
        for (int x = 0; x < SIZE; ++x) {
            wrong += (XGetPixel(back, x, y) & 0xFFFFFF) != PatternAt(x, y);
        }
    }
    if (back == nullptr || wrong != 0) {
        std::printf("%d of %d pixels wrong\n", back == nullptr ? SIZE * SIZE : wrong, SIZE * SIZE);
        return 1;
    }
    X11IMG_Free(&image);
    std::printf("shown\n");
    return 0;
}
