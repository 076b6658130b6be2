// The shared layer put back as at process start, each shared file resetting its own part.
#include "platform/backend.h"
#include "platform/common/internal.h"

void PLAT_ResetShared() {
    PLAT_ResetWindows();
    PLAT_ResetSurfaces();
    PLAT_ResetText();
}
