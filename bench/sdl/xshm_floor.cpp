// The floor for bandroll on X11, run beside it by measure.sh: a minimal Xlib + MIT-SHM program
// that shows the same picture with the same roll. Each frame restores, rolls and scales the
// picture nearest-neighbour in one CPU pass into a shared image of the letterbox size and puts
// it on a screen-sized window, paced by a 60 Hz deadline.
//
//   xshm_floor [--band | --two-pass]    (in a directory holding image.raw; runs until killed)
//
// --band sends only the band's rectangle after the first frame. --two-pass makes the frame as
// bandroll's design must: restored and rolled into a frame of its own, then copied row by row
// into the back buffer (the shared image itself at 1:1; else a frame-sized buffer, whose
// band rows are then scaled into the shared image), and only the band's rectangle sent after
// the first frame; the floor of that design, with no platform layer around it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/common/scale_rows.h"
#include "bench/sdl/floor.h"

namespace {

using namespace floor_common;
using scale_rows::FirstShowing;

constexpr std::int64_t PERIOD_NS = 1'000'000'000 / 60;

}  // namespace

int main(int argc, char** argv) {
    const bool band_only = argc > 1 && std::strcmp(argv[1], "--band") == 0;
    const bool two_pass = argc > 1 && std::strcmp(argv[1], "--two-pass") == 0;
    std::vector<std::uint32_t> picture;
    if (!LoadPicture(&picture)) {
        return 1;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "xshm_floor: no X display with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    const int screen_w = DisplayWidth(display, screen);
    const int screen_h = DisplayHeight(display, screen);
    int area_w = screen_w;
    int area_h = static_cast<int>(std::int64_t{screen_w} * HEIGHT / WIDTH);
    if (area_h > screen_h) {
        area_h = screen_h;
        area_w = static_cast<int>(std::int64_t{screen_h} * WIDTH / HEIGHT);
    }
    const int area_x = (screen_w - area_w) / 2;
    const int area_y = (screen_h - area_h) / 2;

    XSetWindowAttributes attributes{};
    attributes.background_pixel = BlackPixel(display, screen);
    attributes.override_redirect = True;
    Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, screen_w, screen_h, 0,
                                  CopyFromParent, InputOutput, CopyFromParent,
                                  CWBackPixel | CWOverrideRedirect, &attributes);
    XMapRaised(display, window);
    GC gc = XCreateGC(display, window, 0, nullptr);

    XShmSegmentInfo shm{};
    XImage* image =
        XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen),
                        ZPixmap, nullptr, &shm, area_w, area_h);
    if (image == nullptr || image->bits_per_pixel != 32) {
        std::fprintf(stderr, "xshm_floor: needs a 32-bit image\n");
        return 1;
    }
    shm.shmid = shmget(IPC_PRIVATE, std::size_t(image->bytes_per_line) * area_h, IPC_CREAT | 0600);
    shm.shmaddr = image->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
    shm.readOnly = False;
    XShmAttach(display, &shm);
    XSync(display, False);
    shmctl(shm.shmid, IPC_RMID, nullptr);

    std::vector<int> column_of(area_w);
    for (int x = 0; x < area_w; ++x) {
        column_of[x] = static_cast<int>(std::int64_t{x} * WIDTH / area_w);
    }
    const int band_x0 = FirstShowing(BAND_LEFT, WIDTH, area_w);
    const int band_x1 = FirstShowing(BAND_RIGHT, WIDTH, area_w);
    const int band_y0 = FirstShowing(BAND_TOP, HEIGHT, area_h);
    const int band_y1 = FirstShowing(BAND_BOTTOM, HEIGHT, area_h);

    // The design's buffers: the frame of its own, and the back buffer it is copied into (the
    // shared image itself at 1:1; a frame-sized one of its own where the frame is scaled).
    const bool one_to_one = area_w == WIDTH && area_h == HEIGHT;
    std::vector<std::uint32_t> own_frame(two_pass ? std::size_t{WIDTH} * HEIGHT : 0);
    std::vector<std::uint32_t> back_frame(two_pass && !one_to_one ? own_frame.size() : 0);

    int counter = 8;
    bool first = true;
    std::int64_t deadline = NowNs();
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
        }
        ++counter;
        const int offset = counter % BAND_HEIGHT;
        if (two_pass) {
            MakeFrame(picture, offset, own_frame.data());
            // The second pass, row by row into the back buffer at its pitch.
            std::uint8_t* back = one_to_one ? reinterpret_cast<std::uint8_t*>(image->data)
                                            : reinterpret_cast<std::uint8_t*>(back_frame.data());
            const std::ptrdiff_t back_pitch = one_to_one ? image->bytes_per_line : WIDTH * 4;
            for (int y = 0; y < HEIGHT; ++y) {
                std::memcpy(back + y * back_pitch, own_frame.data() + std::ptrdiff_t{y} * WIDTH,
                            std::size_t{WIDTH} * 4);
            }
            // Scaled, the rows that changed (all of them the first time) go from the back
            // buffer into the shared image.
            const int y0 = first ? 0 : band_y0;
            const int y1 = first ? area_h : band_y1;
            if (!one_to_one) {
                scale_rows::Scale(back_frame.data(), WIDTH, HEIGHT, WIDTH * 4,
                                  reinterpret_cast<std::uint32_t*>(image->data),
                                  image->bytes_per_line, scale_rows::Area{0, 0, area_w, area_h},
                                  column_of, y0, y1);
            }
        }
        int last_fy = -1;
        for (int y = 0; !two_pass && y < area_h; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(image->data + y * image->bytes_per_line);
            const int fy = static_cast<int>(std::int64_t{y} * HEIGHT / area_h);
            if (fy == last_fy) {
                std::memcpy(out, out - image->bytes_per_line / 4, std::size_t(area_w) * 4);
                continue;
            }
            last_fy = fy;
            const std::uint32_t* row = picture.data() + std::ptrdiff_t{fy} * WIDTH;
            const std::uint32_t* rolled = row;
            if (fy >= BAND_TOP && fy < BAND_BOTTOM) {
                const int from = BAND_TOP + (fy - BAND_TOP + offset) % BAND_HEIGHT;
                rolled = picture.data() + std::ptrdiff_t{from} * WIDTH;
            }
            if (area_w == WIDTH) {
                std::memcpy(out, row, BAND_LEFT * 4);
                std::memcpy(out + BAND_LEFT, rolled + BAND_LEFT, (BAND_RIGHT - BAND_LEFT) * 4);
                std::memcpy(out + BAND_RIGHT, row + BAND_RIGHT, (WIDTH - BAND_RIGHT) * 4);
                continue;
            }
            for (int x = 0; x < area_w; ++x) {
                const int fx = column_of[x];
                out[x] = (fx >= BAND_LEFT && fx < BAND_RIGHT ? rolled : row)[fx];
            }
        }
        std::int64_t now = NowNs();
        if (now < deadline) {
            SleepUntil(deadline);
        }
        deadline = (now > deadline + PERIOD_NS ? now : deadline) + PERIOD_NS;
        if ((band_only || two_pass) && !first) {
            XShmPutImage(display, window, gc, image, band_x0, band_y0, area_x + band_x0,
                         area_y + band_y0, band_x1 - band_x0, band_y1 - band_y0, False);
        } else {
            XShmPutImage(display, window, gc, image, 0, 0, area_x, area_y, area_w, area_h, False);
        }
        XSync(display, False);
        first = false;
    }
}
