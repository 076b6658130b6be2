// A quit signal that the program cannot answer still ends the process: SDL's handler is
// chained, and a deadline follows it.
#include "platform/sdl/sdl_signals.h"

#include <signal.h>
#include <unistd.h>

#include "platform/sdl/sdl_report.h"

namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM};
// SDL's handlers, called first, and ours, put back after them: SDL's puts itself back.
struct sigaction sdl_handlers[2];
struct sigaction our_handlers[2];
bool guarded = false;
// Set by the handler once a quit signal came.
volatile sig_atomic_t quit_asked = 0;
constexpr char LATE_LINE[] = "bandroll: asked to quit, and not ended 2 s later: ending now\n";

int IndexOf(int signal) {
    return signal == SIGINT ? 0 : 1;
}

// Signal handlers: only async-signal-safe calls (write, sigaction, alarm, _exit).
void OnLate(int /*signal*/) {
    ssize_t written = write(STDERR_FILENO, LATE_LINE, sizeof LATE_LINE - 1);
    static_cast<void>(written);
    // Whatever holds the main thread may hold what exit handlers need.
    _exit(REPORT_IMMEDIATE_EXIT);
}

void OnQuit(int signal) {
    const struct sigaction& sdl = sdl_handlers[IndexOf(signal)];
    if (sdl.sa_handler != SIG_DFL && sdl.sa_handler != SIG_IGN) {
        sdl.sa_handler(signal);
    }
    sigaction(signal, &our_handlers[IndexOf(signal)], nullptr);
    quit_asked = 1;
    alarm(QUIT_DEADLINE_S);
}

}  // namespace

void QUIT_Guard() {
    if (guarded) {
        return;
    }
    guarded = true;
    struct sigaction late {};
    late.sa_handler = OnLate;
    sigemptyset(&late.sa_mask);
    sigaction(SIGALRM, &late, nullptr);
    for (int signal : QUIT_SIGNALS) {
        struct sigaction& sdl = sdl_handlers[IndexOf(signal)];
        if (sigaction(signal, nullptr, &sdl) != 0 || sdl.sa_handler == SIG_IGN ||
            sdl.sa_handler == SIG_DFL || (sdl.sa_flags & SA_SIGINFO) != 0) {
            continue;  // ignored as inherited, or not SDL's: left as it is
        }
        struct sigaction& ours = our_handlers[IndexOf(signal)];
        ours = sdl;
        ours.sa_handler = OnQuit;
        sigaction(signal, &ours, nullptr);
    }
}

void QUIT_Answered() {
    if (guarded) {
        alarm(0);
    }
}

void QUIT_TeardownBegins() {
    if (guarded && quit_asked) {
        alarm(QUIT_DEADLINE_S);
    }
}

void QUIT_TeardownEnded() {
    QUIT_Answered();
}
