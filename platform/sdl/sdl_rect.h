// Rectangles between the desktop services' geometry and SDL's: the same four members.
#pragma once

#include <SDL.h>

#include "platform/desktop/scale.h"

inline SDL_Rect RECT_ToSdl(const SCALE_Rect& rect) {
    return SDL_Rect{rect.x, rect.y, rect.w, rect.h};
}

inline SCALE_Rect RECT_FromSdl(const SDL_Rect& rect) {
    return SCALE_Rect{rect.x, rect.y, rect.w, rect.h};
}
