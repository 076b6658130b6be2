// The Wayland present without GL: two (or three) wl_shm buffers of our own on a subsurface
// over the window's surface, paced by frame callbacks, damaged by rows, on an event queue of our
// own.
#include "platform/wayland/wayland_buffers.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <wayland-client.h>

#include "platform/posix/clocks.h"
#include "platform/posix/memory_file.h"
#include "platform/wayland/wayland_book.h"
#include "platform/wayland/wayland_wait.h"

namespace {

constexpr std::uint32_t SHM_VERSION = 1;
constexpr std::uint32_t COMPOSITOR_VERSION = 4;  // up to wl_surface.damage_buffer
constexpr std::uint32_t SUBCOMPOSITOR_VERSION = 1;
constexpr std::uint32_t BUFFER_SCALE_SINCE = 3;   // wl_surface.set_buffer_scale
constexpr std::uint32_t DAMAGE_BUFFER_SINCE = 4;  // wl_surface.damage_buffer
constexpr int BYTES_PER_PIXEL = 4;
// The name the frames' shared-memory files carry (seen in /proc/PID/fd).
constexpr char FRAME_FILE[] = "bandroll-frame";
// Where the waits between UNSEEN stop doubling: a minimised window costs a new layout at most
// this often.
constexpr int UNSEEN_LONGEST_MS = 10'000;
// How long a chain buffer the compositor holds is waited for when no copy of it can be had.
constexpr int CHAIN_LAST_WAIT_MS = 1000;

struct Buffer {
    wl_buffer* buffer = nullptr;
    void* memory = nullptr;
    std::size_t size = 0;
};

struct Present {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_display* display_wrapper = nullptr;  // the display's requests, answered on our queue
    wl_surface* parent = nullptr;           // the window's surface, through a wrapper on our queue
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wl_surface* surface = nullptr;  // ours, where the frames go
    wl_subsurface* subsurface = nullptr;
    std::uint32_t surface_version = 0;
    wl_shm* shm = nullptr;
    wl_buffer* backdrop = nullptr;  // on the window's surface: the bars
    wl_callback* frame_callback = nullptr;
    bool frame_wanted = true;  // the compositor asked for a frame (or none was shown yet)
    bool lost = false;
    // The window's surface holds the new backdrop and position, committed after our first frame.
    bool parent_pending = false;
    bool mapped = false;  // our surface holds a buffer
    // When the first commit that still waits for a frame callback went out (-1: none waits), and
    // how long that may last before the surface counts as not shown.
    std::int64_t unanswered_since_ms = -1;
    int unseen_after_ms = WLBUF_UNSEEN_MS;

    int window_width = 0;
    int window_height = 0;
    int width = 0;  // of the buffers: the frame rectangle
    int height = 0;
    int scale = 1;
    SCALE_Rect frame;
    std::uint32_t bar_pixel = 0;
    bool damage_all = true;
    Buffer buffers[WLBOOK_MAX_BUFFERS];
    WLBOOK_Book book;
    int current = -1;  // the buffer of the last WLBUF_Begin
};

Present present;

// One shared-memory file the flip chain's memory can sit on, and its wl_buffer.
struct Slot {
    int fd = -1;
    wl_buffer* buffer = nullptr;  // made at the first commit that shows it, on the open connection
    bool busy = false;            // committed, and not yet let go by the compositor
};

// Two files under the chain's two addresses, and up to two more while the compositor holds the
// ones moved away from under them.
constexpr int CHAIN_SLOTS = 4;

struct Chain {
    int width = 0;
    int rows = 0;
    std::size_t stride = 0;
    std::size_t size = 0;
    void* address[2] = {nullptr, nullptr};
    int slot_of[2] = {-1, -1};
    Slot slots[CHAIN_SLOTS];
    int count = 0;
};

Chain chain;

// Flushes the requests; a full socket is not a failure (they go with the next flush).
bool Flush() {
    if (wl_display_flush(present.display) < 0 && errno != EAGAIN) {
        present.lost = true;
    }
    return !present.lost;
}

// Runs our queue's callbacks until done() holds, the deadline or a broken connection
// (wayland_wait.h: no CPU spent on a compositor that never answers).
WLBUF_Status WaitFor(bool (*done)(), int timeout_ms) {
    if (present.lost) {
        return WLBUF_LOST;
    }
    auto holds = [](void* context) { return (*static_cast<bool (**)()>(context))(); };
    switch (WLWAIT_Until(present.display, present.queue, holds, &done, timeout_ms)) {
        case WLWAIT_Status::DONE:
            return WLBUF_READY;
        case WLWAIT_Status::TIMEOUT:
            return WLBUF_TIMEOUT;
        case WLWAIT_Status::LOST:
            break;
    }
    present.lost = true;
    return WLBUF_LOST;
}

void OnGlobal(void* /*data*/, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
    if (present.shm == nullptr && std::strcmp(interface, wl_shm_interface.name) == 0) {
        present.shm =
            static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, SHM_VERSION));
    } else if (present.compositor == nullptr &&
               std::strcmp(interface, wl_compositor_interface.name) == 0) {
        present.compositor = static_cast<wl_compositor*>(wl_registry_bind(
            registry, name, &wl_compositor_interface, std::min(version, COMPOSITOR_VERSION)));
    } else if (present.subcompositor == nullptr &&
               std::strcmp(interface, wl_subcompositor_interface.name) == 0) {
        present.subcompositor = static_cast<wl_subcompositor*>(
            wl_registry_bind(registry, name, &wl_subcompositor_interface, SUBCOMPOSITOR_VERSION));
    }
}

void OnGlobalRemove(void* /*data*/, wl_registry* /*registry*/, std::uint32_t /*name*/) {}

constexpr wl_registry_listener REGISTRY_LISTENER = {OnGlobal, OnGlobalRemove};

bool synced = false;

void OnSynced(void* /*data*/, wl_callback* /*callback*/, std::uint32_t /*serial*/) {
    synced = true;
}

constexpr wl_callback_listener SYNC_LISTENER = {OnSynced};

void OnFrame(void* /*data*/, wl_callback* callback, std::uint32_t /*time*/) {
    wl_callback_destroy(callback);
    present.frame_callback = nullptr;
    present.frame_wanted = true;
    present.unanswered_since_ms = -1;
    present.unseen_after_ms = WLBUF_UNSEEN_MS;
}

constexpr wl_callback_listener FRAME_LISTENER = {OnFrame};

void OnRelease(void* data, wl_buffer* /*buffer*/) {
    WLBOOK_Released(&present.book, static_cast<int>(reinterpret_cast<std::intptr_t>(data)));
}

constexpr wl_buffer_listener BUFFER_LISTENER = {OnRelease};

void OnChainRelease(void* data, wl_buffer* /*buffer*/) {
    chain.slots[reinterpret_cast<std::intptr_t>(data)].busy = false;
}

constexpr wl_buffer_listener CHAIN_LISTENER = {OnChainRelease};

void DropBuffers() {
    for (Buffer& buffer : present.buffers) {
        if (buffer.buffer != nullptr) {
            wl_buffer_destroy(buffer.buffer);
        }
        if (buffer.memory != nullptr) {
            munmap(buffer.memory, buffer.size);
        }
        buffer = Buffer{};
    }
    if (present.backdrop != nullptr) {
        wl_buffer_destroy(present.backdrop);
        present.backdrop = nullptr;
    }
    present.book = WLBOOK_Book{};
    present.current = -1;
}

// A buffer of width x height pixels, rows stride bytes apart, over the file fd, which it keeps.
wl_buffer* ShmBuffer(int fd, int width, int height, int stride) {
    wl_shm_pool* pool =
        wl_shm_create_pool(present.shm, fd, static_cast<std::int32_t>(stride * height));
    wl_buffer* buffer =
        wl_shm_pool_create_buffer(pool, 0, width, height, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    return buffer;
}

// The window-sized backdrop on the window's surface. A fresh file reads as zeros, which is black:
// only another colour is written, so a black one costs no memory of ours.
bool MakeBackdrop() {
    const std::size_t size =
        static_cast<std::size_t>(present.window_width) * present.window_height * BYTES_PER_PIXEL;
    const int fd = MEMFILE_Make(FRAME_FILE, size);
    if (fd < 0) {
        return false;
    }
    if ((present.bar_pixel & 0xFFFFFF) != 0) {
        void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory == MAP_FAILED) {
            close(fd);
            return false;
        }
        auto* pixels = static_cast<std::uint32_t*>(memory);
        std::fill(pixels, pixels + size / BYTES_PER_PIXEL, present.bar_pixel);
        munmap(memory, size);
    }
    present.backdrop = ShmBuffer(fd, present.window_width, present.window_height,
                                 present.window_width * BYTES_PER_PIXEL);
    close(fd);
    return true;
}

// One more buffer of the frame's size; -1 when none can be had.
int AddBuffer() {
    const int index = WLBOOK_Add(&present.book, {0, present.height});
    if (index < 0) {
        return -1;
    }
    Buffer& buffer = present.buffers[index];
    buffer.size = static_cast<std::size_t>(present.width) * present.height * BYTES_PER_PIXEL;
    const int fd = MEMFILE_Make(FRAME_FILE, buffer.size);
    void* memory =
        fd < 0 ? MAP_FAILED : mmap(nullptr, buffer.size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        if (fd >= 0) {
            close(fd);
        }
        buffer = Buffer{};
        --present.book.count;
        return -1;
    }
    buffer.memory = memory;
    buffer.buffer = ShmBuffer(fd, present.width, present.height, present.width * BYTES_PER_PIXEL);
    close(fd);
    wl_buffer_add_listener(buffer.buffer, &BUFFER_LISTENER,
                           reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
    return index;
}

// The chain's wl_buffers go with the connection; their files and memory stay.
void DropChainBuffers() {
    for (Slot& slot : chain.slots) {
        if (slot.buffer != nullptr) {
            wl_buffer_destroy(slot.buffer);
        }
        slot.buffer = nullptr;
        slot.busy = false;
    }
}

void DropChain() {
    DropChainBuffers();
    for (Slot& slot : chain.slots) {
        if (slot.fd >= 0) {
            close(slot.fd);
        }
    }
    for (void* address : chain.address) {
        if (address != nullptr) {
            munmap(address, chain.size);
        }
    }
    chain = Chain{};
}

// One more file for the chain's memory; -1 when none can be had.
int AddSlot() {
    if (chain.count >= CHAIN_SLOTS) {
        return -1;
    }
    const int fd = MEMFILE_Make(FRAME_FILE, chain.size);
    if (fd < 0) {
        return -1;
    }
    chain.slots[chain.count].fd = fd;
    return chain.count++;
}

// The wl_buffer of slot index, made on first use.
wl_buffer* SlotBuffer(int index) {
    Slot& slot = chain.slots[index];
    if (slot.buffer == nullptr) {
        slot.buffer = ShmBuffer(slot.fd, chain.width, chain.rows, static_cast<int>(chain.stride));
        wl_buffer_add_listener(slot.buffer, &CHAIN_LISTENER,
                               reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
    }
    return slot.buffer;
}

// Puts chain buffer which on a file the compositor does not hold, with a copy of what it holds,
// at the same address: the copy is made in a mapping of its own, which then takes the
// address's place whole. False when no file or mapping can be had (nothing changed then).
bool MoveChainBuffer(int which) {
    int free_slot = -1;
    for (int i = 0; i < chain.count && free_slot < 0; ++i) {
        if (!chain.slots[i].busy && i != chain.slot_of[0] && i != chain.slot_of[1]) {
            free_slot = i;
        }
    }
    if (free_slot < 0) {
        free_slot = AddSlot();
    }
    if (free_slot < 0) {
        return false;
    }
    void* copy =
        mmap(nullptr, chain.size, PROT_READ | PROT_WRITE, MAP_SHARED, chain.slots[free_slot].fd, 0);
    if (copy == MAP_FAILED) {
        return false;
    }
    std::memcpy(copy, chain.address[which], chain.size);
    if (mremap(copy, chain.size, chain.size, MREMAP_MAYMOVE | MREMAP_FIXED, chain.address[which]) ==
        MAP_FAILED) {
        munmap(copy, chain.size);
        return false;
    }
    chain.slot_of[which] = free_slot;
    return true;
}

// Our surface and its subsurface over the window's surface.
void MakeSubsurface() {
    present.surface = wl_compositor_create_surface(present.compositor);
    present.mapped = false;
    present.surface_version = wl_proxy_get_version(reinterpret_cast<wl_proxy*>(present.surface));
    present.subsurface =
        wl_subcompositor_get_subsurface(present.subcompositor, present.surface, present.parent);
    // Its commits show at once, not with the window's own surface's next commit.
    wl_subsurface_set_desync(present.subsurface);
    // Pointer events go through it to the window's surface: the toolkit ignores surfaces it did not
    // make.
    wl_region* nowhere = wl_compositor_create_region(present.compositor);
    wl_surface_set_input_region(present.surface, nowhere);
    wl_region_destroy(nowhere);
}

void DropSubsurface() {
    if (present.frame_callback != nullptr) {
        wl_callback_destroy(present.frame_callback);
        present.frame_callback = nullptr;
    }
    if (present.subsurface != nullptr) {
        wl_subsurface_destroy(present.subsurface);
        present.subsurface = nullptr;
    }
    if (present.surface != nullptr) {
        wl_surface_destroy(present.surface);
        present.surface = nullptr;
    }
}

}  // namespace

bool WLBUF_Open(wl_display* display, wl_surface* surface, int timeout_ms, std::string* why) {
    WLBUF_Close();
    present.display = display;
    present.queue = wl_display_create_queue(display);
    present.display_wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(present.display_wrapper), present.queue);
    present.parent = static_cast<wl_surface*>(wl_proxy_create_wrapper(surface));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(present.parent), present.queue);

    wl_registry* registry = wl_display_get_registry(present.display_wrapper);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, nullptr);
    synced = false;
    wl_callback* sync = wl_display_sync(present.display_wrapper);
    wl_callback_add_listener(sync, &SYNC_LISTENER, nullptr);
    const WLBUF_Status status = WaitFor([] { return synced; }, timeout_ms);
    wl_callback_destroy(sync);
    wl_registry_destroy(registry);
    if (status != WLBUF_READY || present.shm == nullptr || present.compositor == nullptr ||
        present.subcompositor == nullptr) {
        *why = status == WLBUF_LOST      ? "the Wayland connection broke"
               : status == WLBUF_TIMEOUT ? "the compositor did not answer"
                                         : "the compositor offers no wl_shm or no subsurfaces";
        WLBUF_Close();
        return false;
    }
    MakeSubsurface();
    return Flush();
}

WLBUF_Layout WLBUF_Configure(int width, int height, int scale, SCALE_Rect frame,
                             std::uint32_t bar_pixel, std::string* why) {
    if (width == present.window_width && height == present.window_height &&
        scale == present.scale && bar_pixel == present.bar_pixel &&
        std::memcmp(&frame, &present.frame, sizeof frame) == 0 && present.book.count > 0) {
        return WLBUF_LAID_OUT;
    }
    WLBUF_Reset();
    const bool whole = scale > 0 && width % scale == 0 && height % scale == 0 &&
                       frame.x % scale == 0 && frame.y % scale == 0 && frame.w % scale == 0 &&
                       frame.h % scale == 0;
    if (present.surface == nullptr || !whole || frame.x < 0 || frame.y < 0 || frame.w <= 0 ||
        frame.h <= 0 || frame.x + frame.w > width || frame.y + frame.h > height) {
        *why = "the window's size does not fit its scale or frame";
        return WLBUF_MISFIT;
    }
    present.window_width = width;
    present.window_height = height;
    present.width = frame.w;
    present.height = frame.h;
    present.scale = scale;
    present.frame = frame;
    present.bar_pixel = bar_pixel;
    present.damage_all = true;
    // Two buffers from the start: the second is drawn while the compositor shows the first.
    if (!MakeBackdrop() || AddBuffer() < 0 || AddBuffer() < 0) {
        const int error = errno;
        WLBUF_Reset();
        *why = std::string("no memory for the window's buffers: ") + std::strerror(error);
        return WLBUF_NO_MEMORY;
    }
    if (present.surface_version >= BUFFER_SCALE_SINCE) {
        wl_surface_set_buffer_scale(present.parent, scale);
        wl_surface_set_buffer_scale(present.surface, scale);
    }
    wl_region* opaque = wl_compositor_create_region(present.compositor);
    wl_region_add(opaque, 0, 0, frame.w / scale, frame.h / scale);
    wl_surface_set_opaque_region(present.surface, opaque);
    wl_region_destroy(opaque);
    // The position and the backdrop take effect together with the window's surface's commit,
    // which waits for our first frame (WLBUF_Commit).
    wl_subsurface_set_position(present.subsurface, frame.x / scale, frame.y / scale);
    wl_surface_attach(present.parent, present.backdrop, 0, 0);
    wl_surface_damage(present.parent, 0, 0, width / scale, height / scale);
    present.parent_pending = true;
    // A broken connection shows at the next wait or commit.
    Flush();
    return WLBUF_LAID_OUT;
}

void WLBUF_Reset() {
    // Our surface shows nothing until the next frame: the window's geometry takes in its
    // subsurfaces, and a frame of the old size past a new full-screen size is a protocol
    // error. A frame callback asked for now may never come: the next commit asks anew.
    if (present.surface != nullptr && present.mapped) {
        wl_surface_attach(present.surface, nullptr, 0, 0);
        wl_surface_commit(present.surface);
        present.mapped = false;
    }
    if (present.frame_callback != nullptr) {
        wl_callback_destroy(present.frame_callback);
        present.frame_callback = nullptr;
    }
    present.frame_wanted = true;
    present.unanswered_since_ms = -1;
    present.parent_pending = false;
    DropBuffers();
    present.window_width = present.window_height = present.width = present.height = 0;
}

bool WLBUF_Remake() {
    if (present.display == nullptr || present.lost) {
        return false;
    }
    WLBUF_Reset();
    DropSubsurface();
    MakeSubsurface();
    return Flush();
}

WLBUF_Status WLBUF_WaitFrame(int timeout_ms) {
    if (present.display == nullptr) {
        return WLBUF_LOST;
    }
    return WaitFor([] { return present.frame_wanted; }, timeout_ms);
}

WLBUF_Status WLBUF_Begin(WLBUF_Target* target, int timeout_ms) {
    if (present.display == nullptr || present.lost) {
        return WLBUF_LOST;
    }
    if (present.book.count == 0) {
        return WLBUF_TIMEOUT;  // not configured: nothing to hand out
    }
    // Releases that came in already.
    if (wl_display_dispatch_queue_pending(present.display, present.queue) < 0) {
        present.lost = true;
        return WLBUF_LOST;
    }
    int index = WLBOOK_Pick(present.book);
    if (index < 0) {
        index = AddBuffer();
    }
    if (index < 0) {
        const WLBUF_Status status =
            WaitFor([] { return WLBOOK_Pick(present.book) >= 0; }, timeout_ms);
        if (status != WLBUF_READY) {
            return status;
        }
        index = WLBOOK_Pick(present.book);
    }
    present.current = index;
    target->pixels = static_cast<std::uint32_t*>(present.buffers[index].memory);
    target->pitch = present.width * BYTES_PER_PIXEL;
    target->width = present.width;
    target->height = present.height;
    const AREAS_Span stale = present.book.stale[index];
    target->stale_top = stale.top;
    target->stale_bottom = stale.bottom;
    return WLBUF_READY;
}

namespace {

// Attaches buffer to our surface with the rows [damage_top, damage_bottom) damaged (all of them
// on the first commit of a layout), asks for the next frame callback and commits; returns the
// rows damaged. Settle follows once the book knows.
AREAS_Span Show(wl_buffer* buffer, int damage_top, int damage_bottom) {
    wl_surface* surface = present.surface;
    wl_surface_attach(surface, buffer, 0, 0);
    AREAS_Span damage{damage_top < 0 ? 0 : damage_top,
                      damage_bottom > present.height ? present.height : damage_bottom};
    if (present.damage_all) {
        damage = {0, present.height};
        present.damage_all = false;
    }
    if (damage.top < damage.bottom) {
        if (present.surface_version >= DAMAGE_BUFFER_SINCE) {
            wl_surface_damage_buffer(surface, 0, damage.top, present.width,
                                     damage.bottom - damage.top);
        } else {
            // Surface coordinates: the rows rounded outward to whole surface rows.
            const int s = present.scale;
            const int top = damage.top / s;
            wl_surface_damage(surface, 0, top, present.width / s,
                              (damage.bottom + s - 1) / s - top);
        }
    }
    if (present.frame_callback == nullptr) {
        present.frame_callback = wl_surface_frame(surface);
        wl_callback_add_listener(present.frame_callback, &FRAME_LISTENER, nullptr);
    }
    present.frame_wanted = false;
    wl_surface_commit(surface);
    present.mapped = true;
    // A subsurface mapped by a commit of its own is drawn only from the compositor's next repaint
    // of its parent's output, which weston makes for a commit of the parent, not of a surface it
    // has not yet placed on any output: the parent's commit comes after the subsurface's.
    if (present.parent_pending) {
        wl_surface_commit(present.parent);
        present.parent_pending = false;
    }
    return damage;
}

// After a commit: flushes it and tells whether the compositor has shown nothing for too long.
WLBUF_Status Settle() {
    if (!Flush()) {
        return WLBUF_LOST;
    }
    const std::int64_t now = CLOCKS_NowNs() / 1'000'000;
    if (present.unanswered_since_ms < 0) {
        present.unanswered_since_ms = now;
    } else if (now - present.unanswered_since_ms >= present.unseen_after_ms) {
        present.unanswered_since_ms = now;
        present.unseen_after_ms = std::min(present.unseen_after_ms * 2, UNSEEN_LONGEST_MS);
        return WLBUF_UNSEEN;
    }
    return WLBUF_READY;
}

bool Unusable() {
    return present.display == nullptr || present.lost;
}

}  // namespace

WLBUF_Status WLBUF_Commit(int damage_top, int damage_bottom) {
    if (Unusable() || present.current < 0) {
        return Unusable() ? WLBUF_LOST : WLBUF_TIMEOUT;
    }
    const int index = present.current;
    present.current = -1;
    WLBOOK_Committed(&present.book, index,
                     Show(present.buffers[index].buffer, damage_top, damage_bottom));
    return Settle();
}

bool WLBUF_ChainMemory(int width, int rows, std::size_t stride, unsigned char* buffers[2]) {
    DropChain();
    if (width <= 0 || rows <= 0 || stride % BYTES_PER_PIXEL != 0 ||
        stride / BYTES_PER_PIXEL < static_cast<std::size_t>(width)) {
        return false;
    }
    chain.width = width;
    chain.rows = rows;
    chain.stride = stride;
    chain.size = stride * static_cast<std::size_t>(rows);
    for (int i = 0; i < 2; ++i) {
        const int slot = AddSlot();
        void* memory = slot < 0 ? MAP_FAILED
                                : mmap(nullptr, chain.size, PROT_READ | PROT_WRITE, MAP_SHARED,
                                       chain.slots[slot].fd, 0);
        if (memory == MAP_FAILED) {
            DropChain();
            return false;
        }
        chain.address[i] = memory;
        chain.slot_of[i] = slot;
        buffers[i] = static_cast<unsigned char*>(memory);
    }
    return true;
}

int WLBUF_ChainIndex(const void* pixels) {
    for (int i = 0; i < 2; ++i) {
        if (pixels != nullptr && pixels == chain.address[i]) {
            return i;
        }
    }
    return -1;
}

bool WLBUF_ChainFits(int which, int pitch) {
    return which >= 0 && which < 2 && chain.address[which] != nullptr && present.book.count > 0 &&
           chain.width == present.width && chain.rows == present.height &&
           static_cast<std::size_t>(pitch) == chain.stride;
}

WLBUF_Status WLBUF_CommitChain(int which, int damage_top, int damage_bottom) {
    if (Unusable()) {
        return WLBUF_LOST;
    }
    const int slot = chain.slot_of[which];
    const AREAS_Span damage = Show(SlotBuffer(slot), damage_top, damage_bottom);
    chain.slots[slot].busy = true;
    WLBOOK_Passed(&present.book, damage);
    return Settle();
}

WLBUF_Status WLBUF_FreeChain(int which, int timeout_ms) {
    if (which < 0 || which > 1 || chain.address[which] == nullptr) {
        return WLBUF_READY;
    }
    if (Unusable()) {
        return WLBUF_LOST;
    }
    static int awaited = -1;
    awaited = chain.slot_of[which];
    if (!chain.slots[awaited].busy) {
        return WLBUF_READY;
    }
    const WLBUF_Status status = WaitFor([] { return !chain.slots[awaited].busy; }, timeout_ms);
    if (status != WLBUF_TIMEOUT) {
        return status;
    }
    // The compositor still reads it: the program draws on a copy instead. Where even that
    // cannot be had, waiting longer is all that is left.
    if (MoveChainBuffer(which)) {
        return WLBUF_READY;
    }
    const WLBUF_Status longer =
        WaitFor([] { return !chain.slots[awaited].busy; }, CHAIN_LAST_WAIT_MS);
    return longer == WLBUF_LOST ? WLBUF_LOST : WLBUF_READY;
}

void WLBUF_Close() {
    if (present.display == nullptr) {
        return;
    }
    DropBuffers();
    DropChainBuffers();
    DropSubsurface();
    if (present.subcompositor != nullptr) {
        wl_subcompositor_destroy(present.subcompositor);
    }
    if (present.compositor != nullptr) {
        wl_compositor_destroy(present.compositor);
    }
    if (present.shm != nullptr) {
        wl_shm_destroy(present.shm);
    }
    if (present.parent != nullptr) {
        wl_proxy_wrapper_destroy(present.parent);
    }
    if (present.display_wrapper != nullptr) {
        wl_proxy_wrapper_destroy(present.display_wrapper);
    }
    if (!present.lost) {
        wl_display_flush(present.display);
    }
    wl_event_queue_destroy(present.queue);
    present = Present{};
}
