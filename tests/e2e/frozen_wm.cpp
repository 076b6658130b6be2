// A window manager that takes every window's map request and never answers it, as one starved
// of CPU can: whatever waits for its window to be shown waits for ever.
#include <cstdio>

#include <X11/Xlib.h>

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e_frozen_wm: cannot open the display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display),
                 SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    std::printf("managing\n");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}
