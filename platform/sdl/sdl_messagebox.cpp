// MessageBoxA on the desktop: a line on standard error where nothing shows, zenity on Wayland,
// SDL's own box elsewhere, and the quit signals honoured while a box waits.
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>

#include "platform/desktop/picture_run.h"
#include "platform/desktop/policy.h"
#include "platform/desktop/startup_box.h"
#include "platform/posix/environment.h"
#include "platform/posix/signals.h"
#include "platform/sdl/sdl_report.h"
#include "platform/sdl/sdl_video.h"
#include "platform/sdl/sdl_x11.h"
#include "platform/window.h"

namespace {

// The icon bits of MessageBoxA's type; the program itself only uses the warning.
constexpr UINT BOX_ICON_MASK = 0xF0;
constexpr UINT BOX_ICON_ERROR = 0x10;
constexpr UINT BOX_ICON_INFORMATION = 0x40;

Uint32 BoxIcon(UINT type) {
    switch (type & BOX_ICON_MASK) {
        case BOX_ICON_ERROR:
            return SDL_MESSAGEBOX_ERROR;
        case MB_ICONWARNING:
            return SDL_MESSAGEBOX_WARNING;
        case BOX_ICON_INFORMATION:
            return SDL_MESSAGEBOX_INFORMATION;
        default:
            return 0;
    }
}

// A box as one line: "<caption>: <text><note>".
std::string BoxLine(LPCSTR text, LPCSTR caption, const char* note) {
    std::string line = std::string(caption) + ": " + text;
    while (!line.empty() && line.back() == '\n') {
        line.pop_back();
    }
    return line + note + '\n';
}

void WriteBox(LPCSTR text, LPCSTR caption, const char* note) {
    std::fputs(BoxLine(text, caption, note).c_str(), stderr);
}

// Said after a box's line when a quit signal came before it was answered.
constexpr const char* UNANSWERED_NOTE = " (not answered: quitting as asked)";
// How often a box's child process is looked at while it waits for its answer.
constexpr Uint32 BOX_POLL_MS = 50;

// Set by a quit signal while a box waits.
volatile std::sig_atomic_t box_interrupted = 0;
// Whether the box is a child process the waiting loop can end; SDL's own box runs a loop
// that cannot be left from outside.
volatile std::sig_atomic_t box_is_child = 0;
// The line said when the process ends in the handler, made before the box shows.
char box_line[512] = "";

// The process that asked for SDL's own box, and whether that box is up: SDL 2.26 shows it on
// X11 from a process of its own, forked for it.
pid_t box_asker = 0;
volatile std::sig_atomic_t sdl_box_up = 0;

void OnQuitDuringBox(int /*signal*/) {
    box_interrupted = 1;
    if (box_is_child == 0) {
        // SDL's box cannot be left from outside: the process ends here, and the box's own
        // process with it (InSdlBoxProcess). Nothing on a desktop needs putting back. Ctrl+C
        // reaches the box's process too: only the asker says it. A signal handler: only
        // getpid, write and _exit are safe here.
        if (getpid() == box_asker) {
            ssize_t written = write(STDERR_FILENO, box_line, std::strlen(box_line));
            static_cast<void>(written);
        }
        // Quitting as asked while start-up could not complete.
        _exit(REPORT_IMMEDIATE_EXIT);
    }
}

// Runs in each process forked while SDL's box is up, that is in the box's own: it ends when
// the asker does, so that no box waits for an answer after the program is gone.
void InSdlBoxProcess() {
    if (sdl_box_up != 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != box_asker) {
            // The asker is gone already: nobody waits for this box.
            _exit(REPORT_IMMEDIATE_EXIT);
        }
    }
}

struct BoxSignals {
    struct sigaction interrupt;
    struct sigaction terminate;
    struct sigaction hang_up;
};

// SIGINT, SIGTERM and SIGHUP end a waiting box: caught here, without SA_RESTART so that a wait
// for a child returns. The handlers that were there come back afterwards.
BoxSignals CatchQuitDuringBox(LPCSTR text, LPCSTR caption, bool child) {
    std::snprintf(box_line, sizeof box_line, "%s", BoxLine(text, caption, UNANSWERED_NOTE).c_str());
    box_interrupted = 0;
    box_is_child = child ? 1 : 0;
    struct sigaction action {};
    action.sa_handler = OnQuitDuringBox;
    sigemptyset(&action.sa_mask);
    BoxSignals saved{};
    sigaction(SIGINT, &action, &saved.interrupt);
    sigaction(SIGTERM, &action, &saved.terminate);
    sigaction(SIGHUP, &action, &saved.hang_up);
    return saved;
}

void ReleaseQuitDuringBox(const BoxSignals& saved) {
    sigaction(SIGINT, &saved.interrupt, nullptr);
    sigaction(SIGTERM, &saved.terminate, nullptr);
    sigaction(SIGHUP, &saved.hang_up, nullptr);
    // The handlers that were there did not see the signal: the program still has to hear it.
    if (box_interrupted != 0 && SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

// Whether a quit signal already came, or a quit request is queued.
bool QuitAsked() {
    if (SIGNALS_QuitAsked()) {
        return true;
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return false;
    }
    SDL_PumpEvents();
    return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

// SDL 2.26 shows boxes on Wayland by running zenity; running it here keeps its process ours,
// so that a box nobody will answer can be closed.
// SDL's simple box, in colours that show right on the display (an 8-bit X screen's need
// allocating: sdl_x11.h).
bool ShowSdlBox(Uint32 icon, const char* caption, const char* text, SDL_Window* window) {
    SDL_MessageBoxColorScheme colours;
    SDL_Window* on =
        window != nullptr ? window : (VID_WindowCount() > 0 ? VID_WindowAt(0) : nullptr);
    if (!X11_BoxColours(on, &colours)) {
        return SDL_ShowSimpleMessageBox(icon, caption, text, window) == 0;
    }
    const SDL_MessageBoxButtonData ok{
        SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "OK"};
    const SDL_MessageBoxData box{icon, window, caption, text, 1, &ok, &colours};
    int pressed = 0;
    return SDL_ShowMessageBox(&box, &pressed) == 0;
}

bool ZenityBoxes() {
    if (VID_Running()) {
        return VID_DriverIs("wayland");
    }
    return !ENV_Given("SDL_VIDEODRIVER") && !ENV_Given("DISPLAY") && ENV_Given("WAYLAND_DISPLAY");
}

enum class BoxResult { ANSWERED, NOT_SHOWN, INTERRUPTED };

BoxResult ZenityBox(UINT type, LPCSTR caption, LPCSTR text) {
    const char* kind = "--info";
    if ((type & BOX_ICON_MASK) == BOX_ICON_ERROR) {
        kind = "--error";
    } else if ((type & BOX_ICON_MASK) == MB_ICONWARNING) {
        kind = "--warning";
    }
    // Arguments as given, never through a shell; the text is shown as it is, not as markup.
    std::string title = std::string("--title=") + caption;
    std::string body = std::string("--text=") + text;
    std::string program = "zenity";
    std::string plain = "--no-markup";
    std::string kind_arg = kind;
    char* argv[] = {program.data(), kind_arg.data(), title.data(),
                    body.data(),    plain.data(),    nullptr};
    BoxSignals saved = CatchQuitDuringBox(text, caption, true);
    pid_t child = 0;
    if (posix_spawnp(&child, "zenity", nullptr, nullptr, argv, environ) != 0) {
        ReleaseQuitDuringBox(saved);
        return BoxResult::NOT_SHOWN;
    }
    int status = 0;
    BoxResult result = BoxResult::NOT_SHOWN;
    while (true) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result = WIFEXITED(status) && WEXITSTATUS(status) == 0 ? BoxResult::ANSWERED
                                                                   : BoxResult::NOT_SHOWN;
            break;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        if (box_interrupted != 0) {
            kill(child, SIGTERM);
            waitpid(child, &status, 0);
            result = BoxResult::INTERRUPTED;
            break;
        }
        SDL_Delay(BOX_POLL_MS);
    }
    ReleaseQuitDuringBox(saved);
    return result;
}

}  // namespace

int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    LPCSTR text = lpText != nullptr ? lpText : "";
    LPCSTR caption = lpCaption != nullptr ? lpCaption : "Error";
    // A box after the program's read of its picture: the start directory is back first.
    PRUN_Called(BACKEND_NowNs());
    // Asked to quit while start-up was blocked (a picture that is a pipe): nobody would answer.
    if (QuitAsked()) {
        WriteBox(text, caption, UNANSWERED_NOTE);
        return 0;
    }
    if (VID_Failed() || VID_Headless()) {
        WriteBox(text, caption, "");
        return 0;
    }
    // Shown from a menu or a file manager nobody reads standard error: the box says why too.
    const std::string shown = STARTBOX_Explain(text, caption, "bandroll");
    if (ZenityBoxes()) {
        BoxResult result = ZenityBox(uType, caption, shown.c_str());
        if (result == BoxResult::ANSWERED) {
            return IDOK;
        }
        WriteBox(text, caption, result == BoxResult::INTERRUPTED ? UNANSWERED_NOTE : "");
        return 0;
    }
    for (int i = 0; i < VID_WindowCount(); ++i) {
        X11_FocusToPointer(VID_WindowAt(i));
    }
    static bool fork_watched = pthread_atfork(nullptr, nullptr, InSdlBoxProcess) == 0;
    static_cast<void>(fork_watched);
    BoxSignals saved = CatchQuitDuringBox(text, caption, false);
    box_asker = getpid();
    sdl_box_up = 1;
    bool answered = ShowSdlBox(BoxIcon(uType), caption, shown.c_str(), VID_Window(hWnd));
    sdl_box_up = 0;
    ReleaseQuitDuringBox(saved);
    if (answered) {
        return IDOK;
    }
    REPORT_Failure("SDL_ShowSimpleMessageBox failed");
    WriteBox(text, caption, "");
    return 0;
}
