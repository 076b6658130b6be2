// A drag source of the test's own (xdotool cannot drag): drops files on an X window through
// the XDND protocol, as a file manager does, and waits for the target to finish.
//
//   e2e_xdnd [--until X,Y,RRGGBB] WINDOW FILE...
//
// Exits 0 once the target has taken the drop (XdndFinished), 1 when it refused or did not
// answer within 5 s. With --until it then waits for the screen's pixel at X,Y to be RRGGBB
// (polled every half millisecond) and prints "shown_ms T", the time from the drop; 1 when
// that takes over 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr long XDND_VERSION = 5;

Display* display = nullptr;
Window source = 0;
Window target = 0;

double NowMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Waits for the pixel at x, y of the screen to be want; false after 5 s.
bool PixelShows(int x, int y, unsigned long want, double since) {
    const Window root = DefaultRootWindow(display);
    while (NowMs() - since < 5000) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long pixel = image != nullptr ? XGetPixel(image, 0, 0) & 0xFFFFFF : 0;
        if (image != nullptr) {
            XDestroyImage(image);
        }
        if (pixel == want) {
            std::printf("shown_ms %.1f\n", NowMs() - since);
            return true;
        }
        usleep(500);
    }
    std::fprintf(stderr, "e2e_xdnd: the pixel did not show\n");
    return false;
}

Atom Intern(const char* name) {
    return XInternAtom(display, name, False);
}

void Send(const char* type, long l0, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = Intern(type);
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(display, target, False, NoEventMask, &event);
    XFlush(display);
}

// file:// URIs, every byte outside the unreserved ones escaped (spaces, UTF-8).
std::string Uri(const std::string& path) {
    std::string uri = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

// Answers the target's request for the dropped data.
void Give(const XSelectionRequestEvent& request, const std::string& list) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    reply.xselection.property = request.property;
    XChangeProperty(display, request.requestor, request.property, request.target, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(list.data()),
                    static_cast<int>(list.size()));
    XSendEvent(display, request.requestor, False, NoEventMask, &reply);
    XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
    int until_x = -1;
    int until_y = -1;
    unsigned long until_colour = 0;
    if (argc > 2 && std::strcmp(argv[1], "--until") == 0) {
        char* end = nullptr;
        until_x = static_cast<int>(std::strtol(argv[2], &end, 10));
        until_y = static_cast<int>(std::strtol(end + 1, &end, 10));
        until_colour = std::strtoul(end + 1, nullptr, 16);
        argc -= 2;
        argv += 2;
    }
    if (argc < 3 || (display = XOpenDisplay(nullptr)) == nullptr) {
        std::fprintf(stderr,
                     "usage: e2e_xdnd [--until X,Y,RRGGBB] WINDOW FILE... (with DISPLAY set)\n");
        return 2;
    }
    target = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
    std::string list;
    for (int i = 2; i < argc; ++i) {
        list += Uri(argv[i]) + "\r\n";
    }
    source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom uri_list = Intern("text/uri-list");
    XSetSelectionOwner(display, Intern("XdndSelection"), source, CurrentTime);

    // Over the middle of the target, as a pointer would be.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, target, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                          attributes.height / 2, &x, &y, &child);
    const long self = static_cast<long>(source);
    Send("XdndEnter", self, XDND_VERSION << 24, static_cast<long>(uri_list), 0, 0);
    Send("XdndPosition", self, 0, (static_cast<long>(x) << 16) | y, CurrentTime,
         static_cast<long>(Intern("XdndActionCopy")));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool dropped = false;
    double dropped_at = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "e2e_xdnd: no answer from the target\n");
                return 1;
            }
            struct timespec pause = {0, 10'000'000};
            nanosleep(&pause, nullptr);
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == SelectionRequest) {
            Give(event.xselectionrequest, list);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == Intern("XdndStatus") && !dropped) {
            if ((event.xclient.data.l[1] & 1) == 0) {
                std::fprintf(stderr, "e2e_xdnd: the target refuses the drop\n");
                Send("XdndLeave", self, 0, 0, 0, 0);
                return 1;
            }
            dropped = true;
            dropped_at = NowMs();
            Send("XdndDrop", self, 0, CurrentTime, 0, 0);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == Intern("XdndFinished")) {
            return until_x < 0 || PixelShows(until_x, until_y, until_colour, dropped_at) ? 0 : 1;
        }
    }
    std::fprintf(stderr, "e2e_xdnd: the target did not finish the drop\n");
    return 1;
}
