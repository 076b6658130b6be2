// The X11 shared-memory present path's row: the SDL window's handles and size handed to
// platform/x11/, the pacer as its pacing.
#include "platform/sdl/sdl_xshmpath.h"

#include "platform/sdl/sdl_native.h"
#include "platform/sdl/sdl_pace.h"
#include "platform/sdl/sdl_surface.h"
#include "platform/x11/x11_images.h"
#include "platform/x11/x11_present.h"

namespace {

bool Open(SDL_Window* window) {
    NATIVE_X11 x11;
    return NATIVE_X11Of(window, &x11) &&
           X11PRES_Open(x11.display, x11.window, X11PRES_Pacing{PACE_Wait, PACE_PeriodNs});
}

bool ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    return X11PRES_ChainMemory(stride, static_cast<int>(rows), buffers);
}

PATH_Result Present(SDL_Window* window, const void* pixels, int pitch, const void* previous,
                    bool* taken) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return X11PRES_Present(width, height, pixels, pitch, previous, taken) ? PATH_Result::SHOWN
                                                                          : PATH_Result::FALL_BACK;
}

void Redraw(SDL_Window* window, const void* shown, int shown_pitch) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    X11PRES_Redraw(width, height, shown, shown_pitch);
}

// The server paints the background over what was exposed: the next frame goes whole.
void Forget(PATH_Why why) {
    if (why == PATH_Why::LAYOUT || why == PATH_Why::EXPOSED) {
        X11PRES_Forget();
    }
}

// Where the server cannot reach our memory, every put sends its pixels: no MIT-SHM at all.
PATH_Output Describe() {
    PATH_Output output{X11IMG_Shared() ? "xshm" : "X11 images (unshared)", false, 0, 0};
    X11PRES_Size(&output.width, &output.height);
    return output;
}

constexpr PATH_Row ROW = {
    Open, X11PRES_Prepare, ChainMemory, Present, Redraw, Forget, X11PRES_Close, Describe, SURF_Row,
};

}  // namespace

const PATH_Row* XSP_Row() {
    return &ROW;
}
