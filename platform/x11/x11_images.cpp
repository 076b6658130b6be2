// Shared images on an X display (Xlib and MIT-SHM), kept apart from Xlib's leaking macros.
#include "platform/x11/x11_images.h"

#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/shm.h>

#include "platform/posix/memory_file.h"

namespace {

constexpr unsigned long RED_MASK = 0xFF0000;
constexpr unsigned long GREEN_MASK = 0x00FF00;
constexpr unsigned long BLUE_MASK = 0x0000FF;
constexpr unsigned long ALPHA_MASK = 0xFF000000;
constexpr int BITS_PER_PIXEL = 32;
// The probe's known pattern: wide enough that a smaller segment of another client under our
// id is refused by the server, varied enough that its memory cannot pass for ours.
constexpr int PROBE_WIDTH = 64;
constexpr int PROBE_HEIGHT = 4;

// How the server reaches the images' memory. By descriptor (MIT-SHM 1.2), the server maps
// what we hand it, which cannot be anyone else's; by segment id it looks the id up in its own
// IPC namespace, which is ours only when a pattern put through it reads back as ours. Where
// it is not, the pixels go through the connection (and the attaches SDL and Mesa make for
// their own images go out refused: x11_shm_attach).
enum class Sharing { DESCRIPTOR, SEGMENT, NONE };

// The display of the last window opened: images are made on it and outlive the window.
Display* display = nullptr;
Visual* visual = nullptr;
int depth = 0;
Sharing sharing = Sharing::DESCRIPTOR;
Window window = 0;
GC gc = nullptr;
bool avoid_descriptors = false;
// Whether the server of probed_display sees our segments by id: checked once, when first
// needed.
enum class Seen { UNKNOWN, PROBING, YES, NO };
Seen segments_seen = Seen::UNKNOWN;
Display* probed_display = nullptr;

struct Shared {
    XImage* image;
    XShmSegmentInfo segment;
    std::size_t bytes;
    Sharing how;
};

// MIT-SHM's major opcode on the display, and whether one of its requests failed since the
// last look: an attach the server could not make, a put outside the memory it reached.
int shm_opcode = -1;
bool shm_failed = false;
XErrorHandler next_error_handler = nullptr;
bool handler_installed = false;

// Errors of MIT-SHM requests are noted, never fatal: the caller leaves the shared images for
// another way. Every other error goes on to the handler that was there before.
int OnError(Display* d, XErrorEvent* error) {
    if (shm_opcode >= 0 && error->request_code == shm_opcode) {
        shm_failed = true;
        return 0;
    }
    return next_error_handler != nullptr ? next_error_handler(d, error) : 0;
}

void InstallErrorHandler() {
    if (!handler_installed) {
        next_error_handler = XSetErrorHandler(OnError);
        handler_installed = true;
    }
}

// Whether everything asked of MIT-SHM so far went through; clears the note.
bool SharedRequestsHeld() {
    XSync(display, False);
    const bool held = !shm_failed;
    shm_failed = false;
    return held;
}

// A display reached through a local socket; over TCP the server cannot share our memory.
bool IsLocal(Display* d) {
    const char* name = XDisplayString(d);
    return name != nullptr && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

bool VisualFits(const XWindowAttributes& attributes) {
    const Visual* v = attributes.visual;
    // DirectColor (Xvfb's default at 24 bits) lays pixels out the same; its colormap is left
    // as the window has it, as it is for the toolkit's own images.
    return v != nullptr && (v->c_class == TrueColor || v->c_class == DirectColor) &&
           v->red_mask == RED_MASK && v->green_mask == GREEN_MASK && v->blue_mask == BLUE_MASK &&
           (attributes.depth == 24 || attributes.depth == 32);
}

// Memory of our own, handed to the server as a descriptor; false when it refused it.
bool AttachByDescriptor(Shared* shared) {
    const int fd = MEMFILE_Make("bandroll-image", shared->bytes);
    if (fd < 0) {
        return false;
    }
    void* memory = mmap(nullptr, shared->bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        close(fd);
        return false;
    }
    xcb_connection_t* connection = XGetXCBConnection(display);
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    // The connection sends the descriptor and closes it; the server keeps its own mapping.
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, fd, 1));
    if (error != nullptr) {
        std::free(error);
        munmap(memory, shared->bytes);
        return false;
    }
    shared->segment.shmseg = segment;
    shared->segment.shmid = -1;
    shared->segment.shmaddr = static_cast<char*>(memory);
    shared->segment.readOnly = True;
    return true;
}

// A System V segment, attached by its id; false when it cannot be had or the server refused.
bool AttachBySegment(Shared* shared) {
    shared->segment.shmid = shmget(IPC_PRIVATE, shared->bytes, IPC_CREAT | 0600);
    if (shared->segment.shmid < 0) {
        return false;
    }
    void* memory = shmat(shared->segment.shmid, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        return false;
    }
    shared->segment.shmaddr = static_cast<char*>(memory);
    shared->segment.readOnly = True;
    SharedRequestsHeld();
    const Status attached = XShmAttach(display, &shared->segment);
    const bool held = SharedRequestsHeld();
    // Gone from the system's table now; freed once both sides have detached.
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached || !held) {
        shmdt(memory);
        return false;
    }
    return true;
}

// Memory the server never sees: the pixels are sent with each put.
bool AllocateUnshared(Shared* shared) {
    constexpr std::size_t ALIGN = 64;
    void* memory = std::aligned_alloc(ALIGN, (shared->bytes + ALIGN - 1) / ALIGN * ALIGN);
    shared->segment.shmaddr = static_cast<char*>(memory);
    return memory != nullptr;
}

void Release(Shared* shared) {
    switch (shared->how) {
        case Sharing::DESCRIPTOR:
            XShmDetach(display, &shared->segment);
            XSync(display, False);
            munmap(shared->segment.shmaddr, shared->bytes);
            break;
        case Sharing::SEGMENT:
            XShmDetach(display, &shared->segment);
            XSync(display, False);
            shmdt(shared->segment.shmaddr);
            break;
        case Sharing::NONE:
            std::free(shared->segment.shmaddr);
            break;
    }
}

// A System V segment holding a known pattern, put into a pixmap of the root window's depth by
// its id and read back through the connection as plain pixels: true when the server showed
// our memory, and nobody else's, from it. Any depth, so that it answers for SDL's images too.
bool ServerSeesOurMemory(Display* d) {
    const int screen = DefaultScreen(d);
    const int root_depth = DefaultDepth(d, screen);
    // The image keeps the address of the segment's record: that of the one attached.
    Shared shared{nullptr, XShmSegmentInfo{}, 0, Sharing::SEGMENT};
    XImage* image = XShmCreateImage(d, DefaultVisual(d, screen), static_cast<unsigned>(root_depth),
                                    ZPixmap, nullptr, &shared.segment, PROBE_WIDTH, PROBE_HEIGHT);
    if (image == nullptr) {
        return false;
    }
    shared.image = image;
    shared.bytes = std::size_t(image->bytes_per_line) * PROBE_HEIGHT;
    Display* const kept = display;
    display = d;
    const bool attached = AttachBySegment(&shared);
    bool same = false;
    if (attached) {
        image->data = shared.segment.shmaddr;
        std::uint32_t word = static_cast<std::uint32_t>(getpid()) * 2654435761U;
        for (std::size_t i = 0; i < shared.bytes; ++i) {
            word = word * 1664525U + 1013904223U;
            image->data[i] = static_cast<char>(word >> 24);
        }
        const Window root = RootWindow(d, screen);
        const Pixmap pixmap =
            XCreatePixmap(d, root, PROBE_WIDTH, PROBE_HEIGHT, static_cast<unsigned>(root_depth));
        GC probe_gc = XCreateGC(d, pixmap, 0, nullptr);
        XShmPutImage(d, pixmap, probe_gc, image, 0, 0, 0, 0, PROBE_WIDTH, PROBE_HEIGHT, False);
        same = SharedRequestsHeld();
        XImage* back =
            same ? XGetImage(d, pixmap, 0, 0, PROBE_WIDTH, PROBE_HEIGHT, AllPlanes, ZPixmap)
                 : nullptr;
        same = back != nullptr;
        const unsigned long planes =
            root_depth >= BITS_PER_PIXEL ? 0xFFFFFFFFUL : (1UL << root_depth) - 1;
        for (int y = 0; same && y < PROBE_HEIGHT; ++y) {
            for (int x = 0; same && x < PROBE_WIDTH; ++x) {
                same = ((XGetPixel(back, x, y) ^ XGetPixel(image, x, y)) & planes) == 0;
            }
        }
        if (back != nullptr) {
            XDestroyImage(back);
        }
        XFreeGC(d, probe_gc);
        XFreePixmap(d, pixmap);
        Release(&shared);
    }
    image->data = nullptr;
    XDestroyImage(image);
    display = kept;
    return same;
}

// Whether the server of d sees our segments by id: checked once per display (and again for
// each window the path opens), by ServerSeesOurMemory.
bool SegmentsSeen(Display* d) {
    if (probed_display != d || segments_seen == Seen::UNKNOWN) {
        probed_display = d;
        // The probe's own attach goes out as asked (x11_shm_attach asks here too).
        segments_seen = Seen::PROBING;
        segments_seen = ServerSeesOurMemory(d) ? Seen::YES : Seen::NO;
    }
    return segments_seen != Seen::NO;
}

// Whether an image can be made and attached the way sharing says.
bool Attaches() {
    X11IMG_Image probe;
    const bool made = X11IMG_Make(1, 1, &probe);
    X11IMG_Free(&probe);
    return made;
}

}  // namespace

bool X11IMG_SegmentsSeenBy(Display* d) {
    // Answered already for this display (our own images' attaches come here too): no round
    // trip to ask for the extension again.
    if (probed_display == d && segments_seen != Seen::UNKNOWN) {
        return segments_seen != Seen::NO;
    }
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    if (!IsLocal(d) || !XQueryExtension(d, "MIT-SHM", &opcode, &first_event, &first_error)) {
        return false;
    }
    shm_opcode = opcode;
    // The check's own errors are noted here; the caller's handler is back before its attach
    // goes out, so that it sees that attach's error itself.
    const XErrorHandler before = XSetErrorHandler(OnError);
    const bool seen = SegmentsSeen(d);
    XSetErrorHandler(before);
    return seen;
}

void X11IMG_AvoidDescriptors(bool avoid) {
    avoid_descriptors = avoid;
}

const char* X11IMG_Sharing() {
    switch (sharing) {
        case Sharing::DESCRIPTOR:
            return "descriptor";
        case Sharing::SEGMENT:
            return "segment id";
        case Sharing::NONE:
            break;
    }
    return "none";
}

bool X11IMG_Shared() {
    return sharing != Sharing::NONE;
}

bool X11IMG_Open(Display* d, unsigned long target, std::string* why) {
    X11IMG_Close();
    if (!IsLocal(d)) {
        *why = "the display is not local";
        return false;
    }
    // Asked by name first: Xlib's own query says a missing extension on standard error.
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    if (!XQueryExtension(d, "MIT-SHM", &opcode, &first_event, &first_error) ||
        !XShmQueryVersion(d, &major, &minor, &pixmaps)) {
        *why = "no MIT-SHM";
        return false;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(d, target, &attributes) == 0 || !VisualFits(attributes)) {
        *why = "the window's pixels are not 32-bit xRGB";
        return false;
    }
    // Images made before stay on the display and visual they were made with.
    Display* const kept_display = display;
    Visual* const kept_visual = visual;
    const int kept_depth = depth;
    const Sharing kept_sharing = sharing;
    auto refuse = [&](const char* reason) {
        *why = reason;
        display = kept_display;
        visual = kept_visual;
        depth = kept_depth;
        sharing = kept_sharing;
        return false;
    };
    display = d;
    visual = attributes.visual;
    depth = attributes.depth;
    shm_opcode = opcode;
    InstallErrorHandler();
    // A segment id names memory in the server's IPC namespace, which may be another one (a
    // container's): there the id can be another client's segment, or none.
    sharing = Sharing::SEGMENT;
    if (!avoid_descriptors && (major > 1 || (major == 1 && minor >= 2))) {
        sharing = Sharing::DESCRIPTOR;
        if (!Attaches()) {
            sharing = Sharing::SEGMENT;
        }
    }
    segments_seen = Seen::UNKNOWN;
    if (sharing == Sharing::SEGMENT && !SegmentsSeen(d)) {
        sharing = Sharing::NONE;
    }
    // One pixel made: the server's byte order and pixel size.
    X11IMG_Image probe;
    if (!X11IMG_Make(1, 1, &probe)) {
        return refuse("no memory for an image");
    }
    const XImage* image = static_cast<Shared*>(probe.handle)->image;
    const bool fits =
        image->bits_per_pixel == BITS_PER_PIXEL &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    X11IMG_Free(&probe);
    if (!fits) {
        return refuse("the server's images are not 32-bit words in our byte order");
    }
    // At depth 32 the top byte is alpha, 0 in our words: a compositing manager would show
    // the frame transparent. The window's background is opaque black, painted wherever the
    // window is exposed (all of it as it is mapped), and puts leave the alpha planes as that
    // painted them.
    const unsigned long colour_planes = RED_MASK | GREEN_MASK | BLUE_MASK;
    const unsigned long alpha_planes = depth == 32 ? ALPHA_MASK : 0;
    XGCValues values;
    values.graphics_exposures = False;
    values.plane_mask = colour_planes;
    gc = XCreateGC(d, target, GCGraphicsExposures | (alpha_planes != 0 ? GCPlaneMask : 0), &values);
    window = target;
    XSetWindowBackground(d, window, alpha_planes);
    return true;
}

void X11IMG_Close() {
    if (display != nullptr && gc != nullptr) {
        XFreeGC(display, gc);
    }
    gc = nullptr;
    window = 0;
}

bool X11IMG_Make(int width, int height, X11IMG_Image* made) {
    *made = X11IMG_Image{};
    if (display == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    auto* shared = new (std::nothrow) Shared{};
    if (shared == nullptr) {
        return false;
    }
    shared->how = sharing;
    XImage* image = sharing == Sharing::NONE
                        ? XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                       nullptr, static_cast<unsigned>(width),
                                       static_cast<unsigned>(height), BITS_PER_PIXEL, 0)
                        : XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap,
                                          nullptr, &shared->segment, static_cast<unsigned>(width),
                                          static_cast<unsigned>(height));
    if (image == nullptr) {
        delete shared;
        return false;
    }
    shared->bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    bool attached = false;
    switch (sharing) {
        case Sharing::DESCRIPTOR:
            attached = AttachByDescriptor(shared);
            // A descriptor's memory counts against a file-size limit; a segment's does not.
            if (!attached && SegmentsSeen(display)) {
                shared->how = Sharing::SEGMENT;
                attached = AttachBySegment(shared);
            }
            break;
        case Sharing::SEGMENT:
            attached = AttachBySegment(shared);
            break;
        case Sharing::NONE:
            attached = AllocateUnshared(shared);
            break;
    }
    if (!attached) {
        XDestroyImage(image);
        delete shared;
        return false;
    }
    image->data = shared->segment.shmaddr;
    shared->image = image;
    *made = X11IMG_Image{reinterpret_cast<std::uint8_t*>(image->data), image->bytes_per_line, width,
                         height, shared};
    return true;
}

void X11IMG_Free(X11IMG_Image* image) {
    auto* shared = static_cast<Shared*>(image->handle);
    if (shared != nullptr) {
        Release(shared);
        shared->image->data = nullptr;
        XDestroyImage(shared->image);
        delete shared;
    }
    *image = X11IMG_Image{};
}

void X11IMG_Put(const X11IMG_Image& image, int x, int y, int w, int h, int to_x, int to_y) {
    if (gc == nullptr || image.handle == nullptr || w <= 0 || h <= 0) {
        return;
    }
    const auto* shared = static_cast<const Shared*>(image.handle);
    if (shared->how == Sharing::NONE) {
        XPutImage(display, window, gc, shared->image, x, y, to_x, to_y, static_cast<unsigned>(w),
                  static_cast<unsigned>(h));
        return;
    }
    XShmPutImage(display, window, gc, shared->image, x, y, to_x, to_y, static_cast<unsigned>(w),
                 static_cast<unsigned>(h), False);
}

bool X11IMG_Sync() {
    return display == nullptr || SharedRequestsHeld();
}

void X11IMG_ClearArea(int x, int y, int w, int h) {
    if (gc != nullptr && w > 0 && h > 0) {
        XClearArea(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                   False);
    }
}
