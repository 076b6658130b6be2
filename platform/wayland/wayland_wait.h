// The one timed wait on a Wayland connection: events dispatched until a condition holds, a
// deadline passes or the connection breaks, blocking in poll between reads.
#pragma once

struct wl_display;
struct wl_event_queue;

enum class WLWAIT_Status {
    DONE,     // done() held
    TIMEOUT,  // the deadline passed first
    LOST,     // the connection broke (or poll failed): errno or wl_display_get_error says why
};

// Dispatches the events of queue (null: the display's default queue) until done(context)
// holds, checked before the first read and after each dispatch; gives up timeout_ms after the
// call. Flushes the requests before each wait (a full socket is not a failure). Events for
// other queues are read too and wait on theirs. Any caller, on the thread that dispatches
// queue.
WLWAIT_Status WLWAIT_Until(wl_display* display, wl_event_queue* queue, bool (*done)(void*),
                           void* context, int timeout_ms);
