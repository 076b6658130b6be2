// A drag source of the test's own (xdotool cannot drag): drops files on an X window through
// the XDND protocol, as a file manager does, and waits for the target to finish.
//
//   e2e_xdnd WINDOW FILE...
//
// Exits 0 once the target has taken the drop (XdndFinished), 1 when it refused or did not
// answer within 5 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr long XDND_VERSION = 5;

Display* display = nullptr;
Window source = 0;
Window target = 0;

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
    if (argc < 3 || (display = XOpenDisplay(nullptr)) == nullptr) {
        std::fprintf(stderr, "usage: e2e_xdnd WINDOW FILE... (with DISPLAY set)\n");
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
            Send("XdndDrop", self, 0, CurrentTime, 0, 0);
        } else if (event.type == ClientMessage &&
                   event.xclient.message_type == Intern("XdndFinished")) {
            return 0;
        }
    }
    std::fprintf(stderr, "e2e_xdnd: the target did not finish the drop\n");
    return 1;
}
