// The runs on the user's own picture: start-up's, a dropped file's, a new fit's.
#include "platform/desktop/picture_run.h"

#include <cstdio>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop/handoff.h"
#include "platform/desktop/note.h"
#include "platform/desktop/picture.h"
#include "platform/window.h"

namespace {

struct RunData {
    std::string path;  // the picture's file, empty for image.raw in the current directory
    PIC_Fit fit = PIC_Fit::FIT;
    bool again = false;       // a run waits for the picture prepared
    std::string note;         // said once the next run has read its picture
    bool chain_made = false;  // in this run: a chain rebuilt after a loss reads nothing
};
RunData run;

// Loads path under fit and prepares it for the next run; false with the line to say.
bool Prepare(const std::string& path, PIC_Fit fit, std::string* line) {
    std::vector<std::uint8_t> raw;
    std::string why;
    if (!PIC_Load(path, fit, &raw, &why) || !HANDOFF_Prepare(raw, &why)) {
        *line = "bandroll: " + why;
        return false;
    }
    return true;
}

// Ends the program's run as a close request does; BACKEND_RunAgain starts the next.
void EndRun() {
    if (HWND window = PLAT_MainWindow()) {
        PostMessageA(window, WM_CLOSE, 0, 0);
    }
}

}  // namespace

bool PRUN_Start(const OPT_Options& options, std::string* line) {
    HANDOFF_Sweep();
    run.path = options.picture;
    run.fit = options.picture_fit;
    return run.path.empty() || Prepare(run.path, run.fit, line);
}

bool PRUN_Dropped(const std::string& path, std::int64_t now_ns) {
    std::string line;
    if (!Prepare(path, run.fit, &line)) {
        NOTE_Show(line.substr(line.find(' ') + 1), now_ns);
        return false;
    }
    run.path = path;
    run.again = true;
    run.note = PIC_ShownName(path);
    EndRun();
    return true;
}

bool PRUN_NextFit(int steps, std::int64_t now_ns) {
    const PIC_Fit was = run.fit;
    for (int i = 0; i < steps; ++i) {
        run.fit = OPT_NextFit(run.fit);
    }
    const std::string name = std::string("Picture fit: ") + OPT_FitName(run.fit);
    if (run.path.empty() || run.fit == was) {
        NOTE_Show(run.path.empty() ? name + " (for a picture given or dropped)" : name, now_ns);
        return false;
    }
    std::string line;
    if (!Prepare(run.path, run.fit, &line)) {
        NOTE_Show(line.substr(line.find(' ') + 1), now_ns);
        return false;
    }
    run.again = true;
    run.note = name;
    EndRun();
    return true;
}

void PRUN_ChainMade() {
    if (run.chain_made) {
        return;
    }
    run.chain_made = true;
    std::string why;
    if (!HANDOFF_Enter(&why)) {
        std::fprintf(stderr, "bandroll: the picture cannot be handed over: %s\n", why.c_str());
    }
}

void PRUN_Called(std::int64_t now_ns) {
    if (HANDOFF_Leave() && !run.note.empty()) {
        NOTE_Show(run.note, now_ns);
        run.note.clear();
    }
}

bool BACKEND_RunAgain(int /*exit_code*/) {
    if (!run.again) {
        HANDOFF_Discard();
        return false;
    }
    run.again = false;
    run.chain_made = false;
    PLAT_ResetShared();
    return true;
}
