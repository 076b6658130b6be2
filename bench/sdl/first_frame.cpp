// Time from a program's start to its first frame on the X screen, for measure.sh: starts the
// command, polls one screen pixel until it holds the expected colour, prints the time, then
// ends the command.
//
//   first_frame X Y RRGGBB COMMAND [ARG...]
//
// Prints "first_frame_ms T" and exits 0; exits 1 when the pixel does not show in 10 s.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr double TIMEOUT_MS = 10'000;
constexpr useconds_t POLL_US = 500;

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: first_frame X Y RRGGBB COMMAND [ARG...]\n");
        return 2;
    }
    const int x = std::atoi(argv[1]);
    const int y = std::atoi(argv[2]);
    const unsigned long want = std::strtoul(argv[3], nullptr, 16);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[4], argv + 4);
        std::perror(argv[4]);
        _exit(127);
    }
    int result = 1;
    while (NowMs() - start < TIMEOUT_MS) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image != nullptr) {
            XDestroyImage(image);
        }
        if (pixel == want) {
            std::printf("first_frame_ms %.1f\n", NowMs() - start);
            result = 0;
            break;
        }
        usleep(POLL_US);
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return result;
}
