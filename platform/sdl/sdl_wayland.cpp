// What the SDL2 backend asks of Wayland directly: whether a compositor is there and offers a
// seat, asked before SDL's Wayland driver starts, which crashes on a compositor without one;
// and whether the compositor went away under a running program.
#include "platform/sdl/sdl_wayland.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <wayland-client.h>

#include "platform/posix/signals.h"
#include "platform/sdl/sdl_native.h"
#include "platform/sdl/sdl_report.h"
#include "platform/wayland/wayland_wait.h"

namespace {

// A compositor that accepts the connection but never answers must not hang the start-up.
constexpr int PROBE_TIMEOUT_MS = 2000;

struct Probe {
    int seats = 0;
    int shms = 0;
    bool answered = false;
};

void OnGlobal(void* data, wl_registry* /*registry*/, uint32_t /*name*/, const char* interface,
              uint32_t /*version*/) {
    if (std::strcmp(interface, wl_seat_interface.name) == 0) {
        ++static_cast<Probe*>(data)->seats;
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        ++static_cast<Probe*>(data)->shms;
    }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, uint32_t /*name*/) {}

constexpr wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

void OnDone(void* data, wl_callback* /*callback*/, uint32_t /*serial*/) {
    static_cast<Probe*>(data)->answered = true;
}

constexpr wl_callback_listener DONE_LISTENER = {OnDone};

// A round trip that gives up after PROBE_TIMEOUT_MS: wl_display_roundtrip would wait forever.
bool RoundTrip(wl_display* display, Probe* probe, std::string* why) {
    wl_callback* done = wl_display_sync(display);
    wl_callback_add_listener(done, &DONE_LISTENER, probe);
    // A quit signal ends the wait too: the start-up gives up rather than waiting out the probe.
    auto answered = [](void* context) {
        return static_cast<Probe*>(context)->answered || SIGNALS_QuitAsked();
    };
    const WLWAIT_Status status = WLWAIT_Until(display, nullptr, answered, probe, PROBE_TIMEOUT_MS);
    const int failed_call = errno;
    const int error =
        wl_display_get_error(display) != 0 ? wl_display_get_error(display) : failed_call;
    wl_callback_destroy(done);
    if (status == WLWAIT_Status::TIMEOUT) {
        *why = "the compositor did not answer";
    } else if (status == WLWAIT_Status::LOST) {
        *why = std::strerror(error);
    } else if (!probe->answered) {
        *why = std::strerror(EINTR);
        return false;
    }
    return status == WLWAIT_Status::DONE;
}

// The compositor's end is watched from a thread of its own: SDL waits on the compositor in
// places the event pump never sees (SDL_SetWindowFullscreen spins there once it is gone).
bool watch_started = false;
int watched_fd = -1;
// Written before the connection can be lost; said once, by whichever thread sees it first.
char lost_line[256] = "";
std::atomic<bool> ending{false};

void MakeLostLine() {
    if (lost_line[0] != '\0') {
        return;
    }
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::snprintf(lost_line, sizeof lost_line,
                  "Display lost: the connection to the Wayland compositor %s was closed\n",
                  name != nullptr && name[0] != '\0' ? name : "wayland-0");
}

[[noreturn]] void EndLost() {
    if (ending.exchange(true)) {
        // The other thread is saying it and ending the process.
        for (;;) {
            pause();
        }
    }
    REPORT_EndAtOnce(lost_line);
}

// Waits for the compositor's socket to hang up, reading nothing (libwayland reads it).
void* WatchCompositor(void* /*unused*/) {
    pollfd fd{watched_fd, 0, 0};
    for (;;) {
        int ready = poll(&fd, 1, -1);
        if (ready > 0 && (fd.revents & POLLNVAL) != 0) {
            return nullptr;  // closed by the process itself
        }
        if (ready > 0 && (fd.revents & (POLLHUP | POLLERR)) != 0) {
            EndLost();
        }
        if (ready < 0 && errno != EINTR) {
            return nullptr;
        }
    }
}

}  // namespace

bool WAYLAND_Usable(std::string* why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::string display_name = name != nullptr && name[0] != '\0' ? name : "wayland-0";
    std::string where = "Wayland display " + display_name;
    // libwayland would print its own line about this; say it once, in the program's words.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (display_name[0] != '/' && (runtime == nullptr || runtime[0] == '\0')) {
        *why = "cannot connect to " + where + ": XDG_RUNTIME_DIR is not set";
        return false;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        *why = "cannot connect to " + where + ": " + std::strerror(errno);
        return false;
    }
    Probe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &probe);
    std::string failure;
    bool usable = RoundTrip(display, &probe, &failure);
    if (!usable) {
        *why = where + " failed: " + failure;
    } else if (probe.seats == 0) {
        *why = "the compositor on " + where + " offers no seat (no keyboard, no pointer)";
        usable = false;
    } else if (probe.shms == 0) {
        // Every client's buffers need it (the protocol requires it); SDL crashes without it.
        *why = "the compositor on " + where + " offers no shared memory (wl_shm)";
        usable = false;
    }
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return usable;
}

bool WAYLAND_Lost(SDL_Window* window) {
    NATIVE_Wayland wayland;
    return NATIVE_WaylandOf(window, &wayland) && wl_display_get_error(wayland.display) != 0;
}

void WAYLAND_Watch(SDL_Window* window) {
    NATIVE_Wayland wayland;
    if (watch_started || !NATIVE_WaylandOf(window, &wayland)) {
        return;
    }
    watch_started = true;
    MakeLostLine();
    watched_fd = wl_display_get_fd(wayland.display);
    // Every signal stays the main thread's (the quit signals are answered there).
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, WatchCompositor, nullptr) == 0) {
        pthread_detach(thread);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Nothing on a desktop needs putting back, and every clean-up would talk to a dead connection.
void WAYLAND_EndOnLost() {
    MakeLostLine();
    EndLost();
}
