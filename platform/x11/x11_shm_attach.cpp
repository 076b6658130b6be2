// MIT-SHM attaches by segment id, for every library that asks: made only where the server
// sees our segments as ours.
#include "platform/x11/x11_shm_attach.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "platform/x11/x11_images.h"

namespace {

using Attach = Status (*)(Display*, XShmSegmentInfo*);

// Whether an attach was turned into one the server refuses.
bool refused = false;

Attach LibraryAttach() {
    static const Attach next = reinterpret_cast<Attach>(dlsym(RTLD_NEXT, "XShmAttach"));
    return next;
}

}  // namespace

// SDL's window surface and software renderer, and Mesa's software OpenGL, share their images
// by segment id without checking whom the id names: with the server in another IPC namespace
// (a container's) it can be another client's segment, whose memory would then be shown, or a
// smaller one, whose first put ends the process. The executable's definition comes before
// libXext's for every library that asks. Where the server does not see our segments, the
// attach goes out with an id no segment has: the server refuses it, and the caller's own check
// of the attach (an X error it catches, as both libraries do) sends its pixels through the
// connection instead.
extern "C" Status XShmAttach(Display* display, XShmSegmentInfo* info) {
    const Attach next = LibraryAttach();
    if (next == nullptr) {
        return False;
    }
    if (info == nullptr || X11IMG_SegmentsSeenBy(display)) {
        return next(display, info);
    }
    refused = true;
    const int asked = info->shmid;
    info->shmid = -1;
    const Status status = next(display, info);
    info->shmid = asked;
    return status;
}

bool X11SHMA_Refused() {
    return refused;
}
