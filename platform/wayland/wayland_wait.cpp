// The timed wait on a Wayland connection, for the seat probe and the wl_shm present alike.
#include "platform/wayland/wayland_wait.h"

#include <poll.h>

#include <cerrno>
#include <cstdint>

#include <wayland-client.h>

#include "platform/posix/clocks.h"

namespace {

constexpr std::int64_t NS_PER_MS = 1'000'000;

int Dispatch(wl_display* display, wl_event_queue* queue) {
    return queue != nullptr ? wl_display_dispatch_queue_pending(display, queue)
                            : wl_display_dispatch_pending(display);
}

int PrepareRead(wl_display* display, wl_event_queue* queue) {
    return queue != nullptr ? wl_display_prepare_read_queue(display, queue)
                            : wl_display_prepare_read(display);
}

}  // namespace

// A timeout of zero or less still dispatches what is already queued, tests done and flushes, but
// returns TIMEOUT without reading the socket.
WLWAIT_Status WLWAIT_Until(wl_display* display, wl_event_queue* queue, bool (*done)(void*),
                           void* context, int timeout_ms) {
    const std::int64_t deadline_ms = CLOCKS_NowNs() / NS_PER_MS + (timeout_ms > 0 ? timeout_ms : 0);
    for (;;) {
        if (wl_display_get_error(display) != 0 || Dispatch(display, queue) < 0) {
            return WLWAIT_Status::LOST;
        }
        if (done(context)) {
            return WLWAIT_Status::DONE;
        }
        // Once this succeeds, the thread is registered as a reader: each way out below must read
        // or cancel, or other threads reading this display would block.
        if (PrepareRead(display, queue) != 0) {
            continue;  // events came in for the queue meanwhile: dispatch them first
        }
        if (wl_display_flush(display) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(display);
            return WLWAIT_Status::LOST;
        }
        // Taken afresh each round, so unrelated events and signals do not lengthen the wait: with
        // 100 ms given and an event after 30, the next poll gets about 70.
        const std::int64_t left = deadline_ms - CLOCKS_NowNs() / NS_PER_MS;
        pollfd fd{wl_display_get_fd(display), POLLIN, 0};
        const int ready = left > 0 ? poll(&fd, 1, static_cast<int>(left)) : 0;
        if (ready <= 0) {
            wl_display_cancel_read(display);
            if (ready == 0) {
                return WLWAIT_Status::TIMEOUT;
            }
            if (errno != EINTR) {
                return WLWAIT_Status::LOST;
            }
            continue;
        }
        // This ends the registration and only queues the events; their handlers run in Dispatch at
        // the top of the loop, where done is tested again before the deadline.
        if (wl_display_read_events(display) != 0) {
            return WLWAIT_Status::LOST;
        }
    }
}
