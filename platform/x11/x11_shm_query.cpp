// The answer SDL gets when it asks whether the X server has MIT-SHM: yes only where the
// server sees our segments as ours.
#include "platform/x11/x11_shm_query.h"

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include "platform/x11/x11_images.h"

namespace {

using Query = Bool (*)(Display*);

// Whether the last answer was no though the server has MIT-SHM.
bool refused = false;

Query LibraryQuery() {
    static const Query next = reinterpret_cast<Query>(dlsym(RTLD_NEXT, "XShmQueryExtension"));
    return next;
}

}  // namespace

// SDL's window surface and software renderer share their images by segment id without
// checking whom the id names there: with the server in another IPC namespace (a container's)
// the id can be another client's segment, whose memory would then be shown. The executable's
// definition comes before libXext's for every library that asks, SDL among them.
extern "C" Bool XShmQueryExtension(Display* display) {
    const Query next = LibraryQuery();
    if (next == nullptr || next(display) == False) {
        return False;
    }
    refused = !X11IMG_SegmentsSeenBy(display);
    return refused ? False : True;
}

bool X11SHMQ_Refused() {
    return refused;
}
