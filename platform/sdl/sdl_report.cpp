// The SDL2 backend's one line for a failed SDL call.
#include "platform/sdl/sdl_report.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>

#include "platform/desktop/startup_box.h"

void REPORT_Failure(const char* what) {
    // Copied at once, before a later SDL call can replace the text.
    std::string reason = SDL_GetError();
    // Line breaks in SDL's reason become spaces, so the message stays on one line.
    for (char& c : reason) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    const std::string line =
        std::string(what) + ": " + (reason.empty() ? "no reason given" : reason);
    std::fprintf(stderr, "%s\n", line.c_str());
    STARTBOX_Failed(line);
}

void REPORT_EndAtOnce(const char* line) {
    // Unlike stdio, write may run in a signal handler; its result changes nothing, as _exit
    // follows.
    ssize_t written = write(STDERR_FILENO, line, std::strlen(line));
    static_cast<void>(written);
    _exit(REPORT_IMMEDIATE_EXIT);
}
