// The pacing as the X server sees it: every update of the screen (damage to the root window,
// a frame's rectangles within a millisecond counting as one) timed on arrival, for
// tests/windows/measure.sh.
//
//   damage_times SECONDS
//
// Prints "N updates, interval median M ms, p99 P ms, max X ms" once SECONDS have passed; exits
// 1 when the display or its DAMAGE extension is missing.
#include <X11/Xlib.h>
#include <sys/select.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

// Debian ships libXdamage with X but its header only in libxdamage-dev: the three calls used.
extern "C" {
using DamageHandle = XID;
Bool XDamageQueryExtension(Display* display, int* event_base, int* error_base);
DamageHandle XDamageCreate(Display* display, Drawable drawable, int level);
void XDamageSubtract(Display* display, DamageHandle damage, XID repair, XID parts);
}

namespace {

// One event whenever the damage goes from empty to not empty; subtracting empties it again.
constexpr int REPORT_NON_EMPTY = 3;
constexpr double SAME_UPDATE_MS = 1.0;

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc == 2 ? std::atof(argv[1]) : 3.0;
    Display* display = XOpenDisplay(nullptr);
    int event_base = 0;
    int error_base = 0;
    if (display == nullptr || !XDamageQueryExtension(display, &event_base, &error_base)) {
        std::fprintf(stderr, "damage_times: no display with the DAMAGE extension\n");
        return 1;
    }
    DamageHandle damage = XDamageCreate(display, DefaultRootWindow(display), REPORT_NON_EMPTY);
    XSync(display, False);
    std::vector<double> updates;
    const double end = NowMs() + seconds * 1e3;
    const int fd = ConnectionNumber(display);
    while (NowMs() < end) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != event_base) {
                continue;
            }
            double now = NowMs();
            if (updates.empty() || now - updates.back() > SAME_UPDATE_MS) {
                updates.push_back(now);
            }
            XDamageSubtract(display, damage, None, None);
            XFlush(display);
        }
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        timeval wait{0, 20000};
        select(fd + 1, &readable, nullptr, nullptr, &wait);
    }
    std::vector<double> intervals;
    for (std::size_t i = 1; i < updates.size(); ++i) {
        intervals.push_back(updates[i] - updates[i - 1]);
    }
    std::sort(intervals.begin(), intervals.end());
    if (intervals.empty()) {
        std::printf("%zu updates\n", updates.size());
        return 0;
    }
    const std::size_t n = intervals.size();
    std::printf("%zu updates, interval median %.1f ms, p99 %.1f ms, max %.1f ms\n", updates.size(),
                intervals[n / 2], intervals[(99 * n + 99) / 100 - 1], intervals[n - 1]);
    return 0;
}
