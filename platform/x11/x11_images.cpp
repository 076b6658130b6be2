// Shared images on an X display (Xlib and MIT-SHM), kept apart from Xlib's leaking macros.
#include "platform/x11/x11_images.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <bit>
#include <cstring>
#include <new>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace {

constexpr unsigned long RED_MASK = 0xFF0000;
constexpr unsigned long GREEN_MASK = 0x00FF00;
constexpr unsigned long BLUE_MASK = 0x0000FF;
constexpr int BITS_PER_PIXEL = 32;

// The display of the last window opened: images are made on it and outlive the window.
Display* display = nullptr;
Visual* visual = nullptr;
int depth = 0;
Window window = 0;
GC gc = nullptr;

struct Shared {
    XImage* image;
    XShmSegmentInfo segment;
};

// Set by the handler below while an attach is tried: a server that cannot reach our memory
// (on another machine) answers the attach with an error.
bool attach_failed = false;

int OnAttachError(Display* /*display*/, XErrorEvent* /*error*/) {
    attach_failed = true;
    return 0;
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

}  // namespace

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
    auto refuse = [&](const char* reason) {
        *why = reason;
        display = kept_display;
        visual = kept_visual;
        depth = kept_depth;
        return false;
    };
    display = d;
    visual = attributes.visual;
    depth = attributes.depth;
    // One pixel made and attached: the server's byte order and its reach into our memory.
    X11IMG_Image probe;
    if (!X11IMG_Make(1, 1, &probe)) {
        return refuse("the server cannot attach shared memory");
    }
    const XImage* image = static_cast<Shared*>(probe.handle)->image;
    const bool fits =
        image->bits_per_pixel == BITS_PER_PIXEL &&
        image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    X11IMG_Free(&probe);
    if (!fits) {
        return refuse("the server's images are not 32-bit words in our byte order");
    }
    XGCValues values;
    values.graphics_exposures = False;
    gc = XCreateGC(d, target, GCGraphicsExposures, &values);
    window = target;
    XSetWindowBackground(d, window, BlackPixel(d, DefaultScreen(d)));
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
    XImage* image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                    &shared->segment, static_cast<unsigned>(width),
                                    static_cast<unsigned>(height));
    if (image == nullptr) {
        delete shared;
        return false;
    }
    const std::size_t bytes = std::size_t(image->bytes_per_line) * std::size_t(height);
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    void* memory = shared->segment.shmid >= 0 ? shmat(shared->segment.shmid, nullptr, 0)
                                              : reinterpret_cast<void*>(-1);
    if (memory == reinterpret_cast<void*>(-1)) {
        if (shared->segment.shmid >= 0) {
            shmctl(shared->segment.shmid, IPC_RMID, nullptr);
        }
        XDestroyImage(image);
        delete shared;
        return false;
    }
    shared->segment.shmaddr = image->data = static_cast<char*>(memory);
    shared->segment.readOnly = True;
    XSync(display, False);
    attach_failed = false;
    XErrorHandler before = XSetErrorHandler(OnAttachError);
    const Status attached = XShmAttach(display, &shared->segment);
    XSync(display, False);
    XSetErrorHandler(before);
    // Gone from the system's table now; freed once both sides have detached.
    shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached || attach_failed) {
        shmdt(memory);
        image->data = nullptr;
        XDestroyImage(image);
        delete shared;
        return false;
    }
    shared->image = image;
    *made = X11IMG_Image{reinterpret_cast<std::uint8_t*>(memory), image->bytes_per_line, width,
                         height, shared};
    return true;
}

void X11IMG_Free(X11IMG_Image* image) {
    auto* shared = static_cast<Shared*>(image->handle);
    if (shared != nullptr) {
        XShmDetach(display, &shared->segment);
        XSync(display, False);
        shmdt(shared->segment.shmaddr);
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
    XShmPutImage(display, window, gc, static_cast<Shared*>(image.handle)->image, x, y, to_x, to_y,
                 static_cast<unsigned>(w), static_cast<unsigned>(h), False);
}

void X11IMG_Sync() {
    if (display != nullptr) {
        XSync(display, False);
    }
}

void X11IMG_ClearArea(int x, int y, int w, int h) {
    if (gc != nullptr && w > 0 && h > 0) {
        XClearArea(display, window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                   False);
    }
}
