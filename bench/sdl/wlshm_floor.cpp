// The floor for bandroll on Wayland, run beside it by measure.sh: a minimal wl_shm client that
// shows the same picture with the same roll on a full-screen xdg toplevel. Each buffer gets
// the bars and the whole frame once; after that each frame restores, rolls and scales only
// the band's rows nearest-neighbour in one pass into the free buffer, damages those rows and
// waits for the compositor's frame callback.
//
//   wlshm_floor [--two-pass]    (in a directory holding image.raw; runs until killed)
//
// --two-pass makes the frame as bandroll's design must: the whole frame restored and rolled
// into a frame of its own, then copied row by row (scaled where the output is larger) into the
// free buffer; only the band's rows damaged. The floor of that design, with no platform layer
// around it.
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <wayland-client.h>

#include "bench/sdl/floor.h"
#include "xdg-shell-client-protocol.h"

namespace {

using namespace floor_common;

// AddBuffer makes them one at a time, only when every existing one is busy, so a compositor that
// releases quickly may never need the third.
constexpr int BUFFERS = 3;

struct Buffer {
    wl_buffer* buffer = nullptr;
    std::uint32_t* pixels = nullptr;
    // Set at the commit and cleared by OnRelease; while it is true the compositor may be reading
    // pixels, so main must not write them.
    bool busy = false;
    bool drawn = false;  // holds the bars and a whole frame
};

struct Client {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    xdg_wm_base* wm_base = nullptr;
    // Both stay 0 until a toplevel configure names a size, which main waits for before laying
    // anything out.
    int width = 0;
    int height = 0;
    bool configured = false;
    // Starts true because no callback can arrive before a first commit.
    bool frame_wanted = true;
    Buffer buffers[BUFFERS];
    int count = 0;
};

// The listeners reach their state through this one object; only the buffer listener gets its own
// data pointer.
Client client;

// Runs inside main's roundtrip, once per global. The surface takes its version from the compositor
// object, and wl_surface_damage_buffer needs version 4, hence the cap of 4 rather than 1.
void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        client.compositor = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, version < 4 ? version : 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        client.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        client.wm_base =
            static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    }
}
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
constexpr wl_registry_listener REGISTRY = {OnGlobal, OnGlobalRemove};

// A compositor may treat a client that leaves pings unanswered as hung.
void OnPing(void*, xdg_wm_base* base, std::uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
constexpr xdg_wm_base_listener WM_BASE = {OnPing};

// Ends a configure sequence: the toplevel's size event comes before it, so the size is already
// stored when configured turns true. The ack must precede the first commit with a buffer.
void OnSurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
    xdg_surface_ack_configure(surface, serial);
    client.configured = true;
}
constexpr xdg_surface_listener XDG_SURFACE = {OnSurfaceConfigure};

void OnToplevelConfigure(void*, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
    // A size of 0 leaves the choice to the client, so the last real size is kept.
    if (width > 0 && height > 0) {
        client.width = width;
        client.height = height;
    }
}
void OnToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 1: the later events never come.
constexpr xdg_toplevel_listener TOPLEVEL = {OnToplevelConfigure, OnToplevelClose, nullptr, nullptr};

// data is the Buffer that AddBuffer registered; its address stays valid because the array in
// client never moves.
void OnRelease(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}
constexpr wl_buffer_listener BUFFER = {OnRelease};

// A frame callback fires once, so it is destroyed here and main asks for a new one with each
// commit.
void OnFrame(void*, wl_callback* callback, std::uint32_t) {
    wl_callback_destroy(callback);
    client.frame_wanted = true;
}
constexpr wl_callback_listener FRAME = {OnFrame};

// Maps one shared-memory file as a screen-sized buffer, 4 bytes a pixel: 1920 x 1080 takes
// 8,294,400 bytes. On false, count is unchanged; on true, the new buffer is the last one counted.
bool AddBuffer() {
    const std::size_t size = std::size_t(client.width) * client.height * 4;
    const int fd = memfd_create("wlshm_floor", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0) {
        return false;
    }
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(client.shm, fd, static_cast<std::int32_t>(size));
    Buffer& buffer = client.buffers[client.count++];
    buffer.buffer = wl_shm_pool_create_buffer(pool, 0, client.width, client.height,
                                              client.width * 4, WL_SHM_FORMAT_XRGB8888);
    // The wl_buffer keeps the pool's memory alive and the mapping outlives the descriptor, so
    // neither handle is needed any more.
    wl_shm_pool_destroy(pool);
    close(fd);
    buffer.pixels = static_cast<std::uint32_t*>(memory);
    wl_buffer_add_listener(buffer.buffer, &BUFFER, &buffer);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const bool two_pass = argc > 1 && std::strcmp(argv[1], "--two-pass") == 0;
    std::vector<std::uint32_t> picture;
    if (!LoadPicture(&picture)) {
        return 1;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "wlshm_floor: no Wayland display\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY, nullptr);
    wl_display_roundtrip(display);
    if (client.compositor == nullptr || client.shm == nullptr || client.wm_base == nullptr) {
        std::fprintf(stderr, "wlshm_floor: the compositor lacks wl_shm or xdg_wm_base\n");
        return 1;
    }
    xdg_wm_base_add_listener(client.wm_base, &WM_BASE, nullptr);
    wl_surface* surface = wl_compositor_create_surface(client.compositor);
    xdg_surface* xsurface = xdg_wm_base_get_xdg_surface(client.wm_base, surface);
    xdg_surface_add_listener(xsurface, &XDG_SURFACE, nullptr);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(xsurface);
    xdg_toplevel_add_listener(toplevel, &TOPLEVEL, nullptr);
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
    // This commit carries no buffer: xdg_surface requires one to trigger the first configure, and
    // attaching before that is a protocol error.
    wl_surface_commit(surface);
    while (!client.configured || client.width == 0) {
        if (wl_display_dispatch(display) < 0) {
            return 1;
        }
    }

    // The largest centred 4:3 area, and which buffer rows and columns show which frame's.
    int area_w = client.width;
    // On 1920 x 1080 full width would need 1440 rows, too many, so the height becomes 1080 and the
    // width 1440, with bars of 240 columns at each side.
    int area_h = static_cast<int>(std::int64_t{client.width} * HEIGHT / WIDTH);
    if (area_h > client.height) {
        area_h = client.height;
        area_w = static_cast<int>(std::int64_t{client.height} * WIDTH / HEIGHT);
    }
    const int area_x = (client.width - area_w) / 2;
    const int area_y = (client.height - area_h) / 2;
    std::vector<int> column_of(area_w);
    for (int x = 0; x < area_w; ++x) {
        column_of[x] = static_cast<int>(std::int64_t{x} * WIDTH / area_w);
    }
    auto row_of = [&](int y) { return static_cast<int>(std::int64_t{y} * HEIGHT / area_h); };
    // The inverse of row_of, rounded up: the first area row whose frame row is at least fy. With
    // area_h 1080 the band is rows 378 up to but not including 934; row_of(933) is 414 and
    // row_of(934) is 415.
    auto first_showing = [&](int fy) {
        return static_cast<int>((std::int64_t{fy} * area_h + HEIGHT - 1) / HEIGHT);
    };
    const int band_y0 = first_showing(BAND_TOP);
    const int band_y1 = first_showing(BAND_BOTTOM);
    std::vector<std::uint32_t> own_frame(two_pass ? std::size_t{WIDTH} * HEIGHT : 0);

    int counter = 8;
    for (;;) {
        while (!client.frame_wanted) {
            if (wl_display_dispatch(display) < 0) {
                return 1;
            }
        }
        // Handles events already queued, releases among them, without blocking, so the search
        // below sees current busy flags.
        wl_display_dispatch_pending(display);
        Buffer* buffer = nullptr;
        for (int i = 0; i < client.count && buffer == nullptr; ++i) {
            if (!client.buffers[i].busy) {
                buffer = &client.buffers[i];
            }
        }
        if (buffer == nullptr) {
            // With no buffer to be had, wait for events and retry. The counter has not advanced
            // yet, so waiting skips no step of the roll.
            if (client.count == BUFFERS || !AddBuffer()) {
                wl_display_dispatch(display);
                continue;
            }
            buffer = &client.buffers[client.count - 1];
        }
        ++counter;
        const int offset = counter % BAND_HEIGHT;
        // Decided per buffer, as each has its own memory: bars and unrolled rows must be written
        // once into every one.
        const bool whole = !buffer->drawn;
        if (whole) {
            std::fill(buffer->pixels, buffer->pixels + std::size_t(client.width) * client.height,
                      0u);
        }
        // Two passes: the frame of its own, then all of it into the buffer.
        if (two_pass) {
            MakeFrame(picture, offset, own_frame.data());
        }
        // Later draws can skip the rows outside the band, which never change; the band's rows are
        // all rewritten, so it does not matter how many frames old the buffer is.
        const int y0 = whole || two_pass ? 0 : band_y0;
        const int y1 = whole || two_pass ? area_h : band_y1;
        // No frame row is -1, so the first row is always built and the copy below never reads
        // above y0.
        int last_fy = -1;
        for (int y = y0; y < y1; ++y) {
            std::uint32_t* out = buffer->pixels + std::size_t(area_y + y) * client.width + area_x;
            const int fy = row_of(y);
            // Enlarged, neighbouring rows repeat: at area_h 1080, rows 378 to 380 all show frame
            // row 168, so the last two copy the row above.
            if (fy == last_fy) {
                std::memcpy(out, out - client.width, std::size_t(area_w) * 4);
                continue;
            }
            last_fy = fy;
            if (two_pass) {
                const std::uint32_t* made = own_frame.data() + std::ptrdiff_t{fy} * WIDTH;
                if (area_w == WIDTH) {
                    std::memcpy(out, made, WIDTH * 4);
                    continue;
                }
                for (int x = 0; x < area_w; ++x) {
                    out[x] = made[column_of[x]];
                }
                continue;
            }
            const std::uint32_t* row = picture.data() + std::ptrdiff_t{fy} * WIDTH;
            const std::uint32_t* rolled = row;
            if (fy >= BAND_TOP && fy < BAND_BOTTOM) {
                // The roll wraps within the band's 247 rows: with offset 9, row 414 takes 168 +
                // (246 + 9) % 247 = 176.
                rolled = picture.data() +
                         std::ptrdiff_t{BAND_TOP + (fy - BAND_TOP + offset) % BAND_HEIGHT} * WIDTH;
            }
            for (int x = 0; x < area_w; ++x) {
                const int fx = column_of[x];
                // Only columns 40 to 599 roll; the picture at either side of them stays put even
                // in the band's rows.
                out[x] = (fx >= BAND_LEFT && fx < BAND_RIGHT ? rolled : row)[fx];
            }
        }
        buffer->drawn = true;
        wl_surface_attach(surface, buffer->buffer, 0, 0);
        if (whole) {
            wl_surface_damage_buffer(surface, 0, 0, client.width, client.height);
        } else {
            // Enough even when the previous frame used another buffer, since the two differ only
            // in the band's rows.
            wl_surface_damage_buffer(surface, 0, area_y + band_y0, client.width, band_y1 - band_y0);
        }
        // The callback request belongs to the next commit, so it must come before it.
        wl_callback_add_listener(wl_surface_frame(surface), &FRAME, nullptr);
        client.frame_wanted = false;
        buffer->busy = true;
        wl_surface_commit(surface);
        if (wl_display_flush(display) < 0) {
            return 1;
        }
    }
}
