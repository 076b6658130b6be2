// The present path chosen once per window, and the probes that decide it: the video driver,
// the display's pixels, a GPU render node, direct rendering on X11, the OpenGL a renderer
// turned out to use, the Wayland stand-in library.
#include "platform/sdl/sdl_choose.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include <SDL_vulkan.h>

#include "platform/sdl/sdl_native.h"
#include "platform/sdl/sdl_renderer.h"
#include "platform/sdl/sdl_surface.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_wlshmpath.h"
#include "platform/sdl/sdl_xshmpath.h"

// Last: Xlib's macros (None, Status, Bool) would reach into the headers above.
#include <X11/Xlib.h>

namespace {

// A display whose pixels no path can draw is said once and not tried again: trying would
// only say SDL's line again.
bool depth_refused = false;

bool RendererNamed() {
    return SDL_getenv("SDL_RENDER_DRIVER") != nullptr;
}

// Direct rendering comes through DRI3 or DRI2; a server with neither (Xvfb, Xvnc, an X server
// over the network) leaves OpenGL to Mesa's CPU rasteriser in the client.
bool X11DrawsGlInSoftware(SDL_Window* window) {
    NATIVE_X11 x11;
    if (!NATIVE_X11Of(window, &x11)) {
        return false;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    return !XQueryExtension(x11.display, "DRI3", &opcode, &event, &error) &&
           !XQueryExtension(x11.display, "DRI2", &opcode, &event, &error);
}

// Whether window is on X11 with 8 bits a pixel or fewer, or a visual whose pixels index a
// colour table rather than hold red, green and blue: SDL names no format for such pixels.
bool X11FewColours(SDL_Window* window) {
    constexpr int MIN_DEPTH = 15;
    NATIVE_X11 x11;
    XWindowAttributes attributes;
    return NATIVE_X11Of(window, &x11) &&
           XGetWindowAttributes(x11.display, x11.window, &attributes) != 0 &&
           (attributes.depth < MIN_DEPTH || attributes.visual == nullptr ||
            (attributes.visual->c_class != TrueColor && attributes.visual->c_class != DirectColor));
}

// Whether OpenGL for window could only be drawn by the CPU (null: before any window is made).
bool GlWouldBeOnCpu(SDL_Window* window) {
    return !VID_HasRenderNode() || X11DrawsGlInSoftware(window);
}

// The stand-in Vulkan library SDL is to load so that it makes a Wayland window without an EGL
// surface (platform/wayland/README.md): beside the running program in a build tree, in its
// installed private library directory; empty when it is in neither.
std::string StandIn() {
    char exe[4096];
    const ssize_t got = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (got <= 0) {
        return "";
    }
    const std::string program(exe, static_cast<std::size_t>(got));
    const std::string directory = program.substr(0, program.rfind('/') + 1);
    for (const std::string& place :
         {directory + WAYLAND_STUB_NAME, directory + WAYLAND_STUB_INSTALLED}) {
        if (access(place.c_str(), R_OK) == 0) {
            return place;
        }
    }
    return "";
}

// Where the CPU draws on X11: shared images of our own, which the flip chain's buffers become,
// where the display takes them; else SDL's window surface.
const PATH_Row* CpuRowOnX11(SDL_Window* window) {
    return XSP_Row()->open(window) ? XSP_Row() : SURF_Row();
}

}  // namespace

Uint32 CHOOSE_WindowFlags() {
    if (!VID_DriverIs("wayland") || RendererNamed() || !GlWouldBeOnCpu(nullptr)) {
        return 0;
    }
    const std::string stand_in = StandIn();
    if (stand_in.empty() || SDL_Vulkan_LoadLibrary(stand_in.c_str()) != 0) {
        return 0;
    }
    return SDL_WINDOW_VULKAN;
}

const PATH_Row* CHOOSE_Row(SDL_Window* window) {
    const bool renderer_named = RendererNamed();
    if (depth_refused) {
        return nullptr;
    }
    if (!renderer_named && WLP_Row()->open(window)) {
        return WLP_Row();
    }
    const Uint32 format = SDL_GetWindowPixelFormat(window);
    const bool words_fit = format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888;
    if (!renderer_named && words_fit) {
        if (VID_DriverIs("dummy") || VID_DriverIs("offscreen")) {
            return SURF_Row();
        }
        if (VID_DriverIs("x11") && GlWouldBeOnCpu(window)) {
            return CpuRowOnX11(window);
        }
    }
    // An 8-bit display, say: said once in the user's terms, before any renderer says SDL's
    // own line, and start-up fails.
    if (SDL_ISPIXELFORMAT_INDEXED(format) || X11FewColours(window)) {
        depth_refused = true;
        std::fprintf(stderr,
                     "bandroll: this display's pixels (%s) can be drawn neither by "
                     "the window surface nor by any renderer\n",
                     SDL_GetPixelFormatName(format));
        return nullptr;
    }
    // Another depth (15 or 16 bits) where OpenGL would be drawn by the CPU: converting there
    // costs a few times what SDL's software renderer takes for the same frame. (Pixels SDL
    // cannot name, 30-bit ones, its software renderer cannot draw.)
    if (!renderer_named && !words_fit && format != SDL_PIXELFORMAT_UNKNOWN &&
        GlWouldBeOnCpu(window)) {
        return REND_MakeSoftware(window) ? REND_Row() : nullptr;
    }
    if (!REND_Row()->open(window)) {
        return nullptr;
    }
    if (!renderer_named && words_fit && VID_DriverIs("x11") && REND_MadeGlOnCpu()) {
        REND_Row()->close();
        return CpuRowOnX11(window);
    }
    return REND_Row();
}
