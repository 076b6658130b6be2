// The SDL2 backend's one line for a failed SDL call.
#include "platform/sdl/sdl_report.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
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

void REPORT_EndAtOnce(const char* line) {
    ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
    _exit(REPORT_IMMEDIATE_EXIT);
}
