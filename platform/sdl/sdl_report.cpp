// The SDL2 backend's one line for a failed SDL call.
#include "platform/sdl/sdl_report.h"

#include <cstdio>
#include <string>

#include <SDL.h>

void REPORT_Failure(const char* what) {
    std::string reason = SDL_GetError();
    for (char& c : reason) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    std::fprintf(stderr, "%s: %s\n", what, reason.empty() ? "no reason given" : reason.c_str());
}
