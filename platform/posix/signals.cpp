// The quit signals and their deadline, on POSIX signals and a timer of the process's own.
#include "platform/posix/signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int QUIT_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
// The two a library (SDL) turns into its quit request, the one it is asked for first.
constexpr int LIBRARY_SIGNALS[] = {SIGTERM, SIGINT};
constexpr int EXIT_LATE = 1;
constexpr char LATE_LINE[] = "bandroll: asked to quit, and not ended 2 s later: ending now\n";
// Carried by the deadline's signal: with SI_TIMER it tells our timer from a stray SIGALRM.
constexpr int DEADLINE_COOKIE = 0x62616E64;

bool started = false;
// Standard error as it was at the start: a library may hold descriptor 2 for a while to read
// what it says there, and the deadline's line is for the user.
int late_fd = STDERR_FILENO;
// What each quit signal is set to: ours, or ignored as inherited.
struct sigaction installed[NSIG];
// The library's handler behind ours, and the signal it was installed for.
void (*chained)(int) = nullptr;
int chained_signal = 0;
timer_t deadline{};
bool deadline_made = false;
volatile sig_atomic_t quit_asked = 0;
// The line of the step the deadline guards now (nullptr: none), and its length.
const char* volatile step_line = nullptr;
std::size_t step_length = 0;

sigset_t QuitSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : QUIT_SIGNALS) {
        sigaddset(&set, signal);
    }
    return set;
}

// Signal handlers: only async-signal-safe calls (write, sigaction, timer_settime, _exit).
void PassToLibrary() {
    if (chained != nullptr) {
        chained(chained_signal);
        // The library puts its own handler back; ours stays in front of it.
        sigaction(chained_signal, &installed[chained_signal], nullptr);
    }
}

void OnQuit(int /*signal*/) {
    const int saved_errno = errno;
    PassToLibrary();
    if (quit_asked == 0) {
        quit_asked = 1;
        if (deadline_made) {
            itimerspec when{};
            when.it_value.tv_sec = SIGNALS_DEADLINE_S;
            timer_settime(deadline, 0, &when, nullptr);
        }
    }
    errno = saved_errno;
}

void OnDeadline(int /*signal*/, siginfo_t* info, void* /*context*/) {
    const char* step = step_line;
    if ((quit_asked == 0 && step == nullptr) || info->si_code != SI_TIMER ||
        info->si_value.sival_int != DEADLINE_COOKIE) {
        return;  // not our timer, or nothing is waited for
    }
    ssize_t written = quit_asked != 0 ? write(late_fd, LATE_LINE, sizeof LATE_LINE - 1)
                                      : write(late_fd, step, step_length);
    static_cast<void>(written);
    // Whatever holds the main thread may hold what exit handlers need.
    _exit(EXIT_LATE);
}

void MakeDeadline() {
    struct sigaction late {};
    late.sa_sigaction = OnDeadline;
    late.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&late.sa_mask);
    sigaction(SIGALRM, &late, nullptr);
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGALRM;
    event.sigev_value.sival_int = DEADLINE_COOKIE;
    deadline_made = timer_create(CLOCK_MONOTONIC, &event, &deadline) == 0;
}

}  // namespace

void SIGNALS_Start() {
    if (started) {
        return;
    }
    started = true;
    signal(SIGPIPE, SIG_IGN);
    const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    late_fd = saved >= 0 ? saved : STDERR_FILENO;
    MakeDeadline();
    struct sigaction ours {};
    ours.sa_handler = OnQuit;
    // Not restarted: a blocking read (a picture that is a pipe nobody writes) returns.
    ours.sa_flags = 0;
    ours.sa_mask = QuitSet();
    for (int signal : QUIT_SIGNALS) {
        sigaction(signal, nullptr, &installed[signal]);
        if (installed[signal].sa_handler != SIG_IGN) {
            installed[signal] = ours;
            sigaction(signal, &ours, nullptr);
        }
    }
}

bool SIGNALS_Adopt(bool (*start)()) {
    SIGNALS_Start();
    const sigset_t quit = QuitSet();
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &quit, &before);
    // The library installs its handler only where it finds the default one.
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    for (int signal : LIBRARY_SIGNALS) {
        sigaction(signal, &plain, nullptr);
    }
    const bool result = start();
    for (int signal : LIBRARY_SIGNALS) {
        struct sigaction theirs {};
        sigaction(signal, nullptr, &theirs);
        if (chained == nullptr && (theirs.sa_flags & SA_SIGINFO) == 0 &&
            theirs.sa_handler != SIG_DFL && theirs.sa_handler != SIG_IGN) {
            chained = theirs.sa_handler;
            chained_signal = signal;
        }
    }
    for (int signal : LIBRARY_SIGNALS) {
        sigaction(signal, &installed[signal], nullptr);
    }
    if (quit_asked != 0) {
        PassToLibrary();
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return result;
}

void SIGNALS_StepStart(unsigned seconds, const char* line) {
    if (!deadline_made) {
        return;
    }
    step_length = std::strlen(line);
    step_line = line;
    if (quit_asked == 0) {
        itimerspec when{};
        when.it_value.tv_sec = seconds;
        timer_settime(deadline, 0, &when, nullptr);
    }
}

void SIGNALS_StepDone() {
    if (!deadline_made) {
        return;
    }
    // Held back while the step's timer is stopped, so that a quit's own deadline, armed
    // meanwhile, is never stopped with it.
    sigset_t held = QuitSet();
    sigaddset(&held, SIGALRM);
    sigset_t before;
    pthread_sigmask(SIG_BLOCK, &held, &before);
    step_line = nullptr;
    if (quit_asked == 0) {
        const itimerspec stopped{};
        timer_settime(deadline, 0, &stopped, nullptr);
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool SIGNALS_QuitAsked() {
    return quit_asked != 0;
}
