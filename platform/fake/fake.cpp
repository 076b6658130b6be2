// The scripted backend: scripted events, faults and clocks in, a record of what was shown out.
#include "platform/fake/fake.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string_view>
#include <utility>

#include "platform/backend.h"
#include "platform/clocks.h"
#include "platform/surfaces.h"
#include "platform/window.h"

namespace {

// POST and SEND use the event's msg, wParam and lParam, ACTIVATE reads only its active flag, and
// LOSE reads none of them; the script calls pass 0 or false for whatever goes unread.
enum class Action { POST, SEND, ACTIVATE, LOSE };

struct Event {
    FAKE_When when;
    Action action;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    bool active;
};

// Covers the attempts nth to nth + times - 1, so nth 3 with times 2 fails the third and fourth;
// times 0 has no last attempt.
struct Fault {
    std::string call;
    HRESULT result;
    unsigned nth;
    unsigned times;
};

struct Clock {
    DWORD value;
    DWORD step;

    // Hands back the old value and stores the advanced one: from value 100 with step 16 the reads
    // give 100, 116, 132. The unsigned sum wraps without overflow.
    DWORD read() { return std::exchange(value, value + step); }
};

// The index is the frame's number since the reset, not its place in the deque, so it still finds
// the right frame after older ones are dropped.
struct KeptFrame {
    std::size_t index;
    std::vector<std::uint32_t> pixels;
};

// All the backend's changeable state sits in this one struct and its initialisers are the
// defaults, so FAKE_Reset restores everything by assigning a new one. A field added here is reset
// with the rest.
struct Scripted {
    std::vector<Event> events;  // in scripted order
    std::vector<Fault> faults;
    // The transparent comparison lets a lookup by string_view go ahead without building a
    // std::string on each counted call.
    std::map<std::string, unsigned, std::less<>> counts;
    // Set just before the fake makes a platform call of its own, so that delivering a
    // scripted message is neither counted nor failed as if the program had made it.
    bool bypass = false;
    // One row of 640 pixels at 4 bytes each, with no padding.
    LONG pitch = 2560;
    bool supply_chain = false;
    // The flip chain's memory the backend supplied last, primary's first; freed at the next
    // call, so that a layer still writing into it shows under the sanitizers.
    std::vector<BYTE> chain_memory[2];
    int screen_width = 640;
    int screen_height = 480;
    Clock ticks{0, 0};
    Clock multimedia{0, 0};
    std::size_t keep = 4;
    // Oldest first, with rising index: frames join at the back and leave from the front.
    std::deque<KeptFrame> frames;
    std::size_t frame_count = 0;
    unsigned flip_limit = 100000;
    bool runaway_posted = false;
    std::vector<FAKE_Box> boxes;
    std::vector<FAKE_Text> texts;
    std::vector<BYTE> glyphs;  // the last text rendered, kept as the glyph hook promises
    unsigned waits = 0;
    std::vector<HWND> windows;
    std::vector<FAKE_Cooperation> cooperation;
    bool cursor_visible = true;
    bool screen_saver_allowed = true;
    bool monitor_power_allowed = true;
};
Scripted scripted;

// Makes the count at zero on first use. The reference stays good while other names are added,
// since map nodes do not move.
unsigned& count_of(const char* call) {
    auto it = scripted.counts.find(std::string_view(call));
    if (it == scripted.counts.end()) {
        it = scripted.counts.emplace(call, 0).first;
    }
    return it->second;
}

void own_quit(int code) {
    // BACKEND_Fails clears this flag at its next call, so it has to be set directly before the
    // platform call it is meant for.
    scripted.bypass = true;
    PostQuitMessage(code);
}

bool due(const Event& e) {
    switch (e.when.kind) {
        case FAKE_When::NOW:
            return true;
        case FAKE_When::AFTER_FLIP:
            return scripted.frame_count >= e.when.n;
        // ON_WAIT events are left for BACKEND_PumpEvents, which hands them out itself once the
        // program blocks.
        case FAKE_When::ON_WAIT:
            return false;
    }
    return false;
}

void deliver(const Event& e) {
    HWND main = PLAT_MainWindow();
    switch (e.action) {
        case Action::POST:
            scripted.bypass = true;
            PostMessageA(main, e.msg, e.wParam, e.lParam);
            break;
        case Action::SEND:
            scripted.bypass = true;
            SendMessageA(main, e.msg, e.wParam, e.lParam);
            break;
        case Action::ACTIVATE:
            PLAT_Activate(main, e.active);
            break;
        case Action::LOSE:
            PLAT_LoseSurfaces();
            break;
    }
}

// Takes the first event that pred accepts off the script and delivers it. The event leaves
// the script first: a sent message's procedure may pump again.
template <class Pred>
bool deliver_first(Pred pred) {
    // Events that pred refuses are passed over, not waited for: a NOW event scripted after an
    // AFTER_FLIP one for frame 3 is still delivered at the next pump.
    auto it = std::find_if(scripted.events.begin(), scripted.events.end(), pred);
    if (it == scripted.events.end()) {
        return false;
    }
    // A copy, because the erase below destroys the scripted element and delivery may change the
    // vector again.
    const Event e = *it;
    scripted.events.erase(it);
    deliver(e);
    return true;
}

bool deliver_due() {
    bool any = false;
    // Searches from the front after every delivery, as a delivered event may itself have pumped
    // and taken others off the script, which would leave an iterator kept across it invalid.
    while (deliver_first(due)) {
        any = true;
    }
    return any;
}

void script(FAKE_When when, Action action, UINT msg, WPARAM wParam, LPARAM lParam, bool active) {
    scripted.events.push_back({when, action, msg, wParam, lParam, active});
}

// Needs keep above 0: with 0 the size test would hold on an empty deque and front() would have
// nothing to return. BACKEND_Present makes that check.
void keep_frame(const BYTE* pixels, LONG pitch, DWORD width, DWORD height) {
    std::vector<std::uint32_t> rows;
    // Reuse the oldest frame's buffer rather than allocate one per flip.
    if (scripted.frames.size() >= scripted.keep) {
        rows = std::move(scripted.frames.front().pixels);
        scripted.frames.pop_front();
    }
    rows.resize(std::size_t{width} * height);
    for (DWORD y = 0; y < height; ++y) {
        // Pitch counts bytes in the source while the copy is packed in pixels: at width 640 and
        // pitch 2,600, row 1 is read from byte 2,600 and written at pixel 640.
        std::memcpy(rows.data() + std::size_t{y} * width, pixels + std::size_t{y} * pitch,
                    std::size_t{width} * 4);
    }
    // BACKEND_Present has already counted this frame, so one less gives its number from 0.
    scripted.frames.push_back({scripted.frame_count - 1, std::move(rows)});
}

}  // namespace

// ---- Hooks -------------------------------------------------------------------------------

// The scripted backend has no options: whatever a test's command line holds is the program's.
bool BACKEND_Start(int, char**, int*) {
    return true;
}

// Decides whether the named call fails now, and writes *result only when it answers true. Each
// call counts as an attempt unless bypass is set.
bool BACKEND_Fails(const char* call, HRESULT* result) {
    if (scripted.bypass) {
        // Good for one call only; left set, it would also hide the program's next call from the
        // counts and faults.
        scripted.bypass = false;
        return false;
    }
    const unsigned n = ++count_of(call);
    // Counting attempts, not shown frames, also ends a run whose flips keep failing; and past
    // the limit injected Flip faults stop, so that a retry loop on one returns to the loop.
    if (std::strcmp(call, "Flip") == 0 && n >= scripted.flip_limit) {
        // The quit is posted once, however many more Flips the program attempts before it handles
        // the message.
        if (!scripted.runaway_posted) {
            scripted.runaway_posted = true;
            own_quit(FAKE_RUNAWAY_EXIT);
        }
        return false;
    }
    for (const Fault& f : scripted.faults) {
        // The first matching fault in script order gives the result. With nth 3 and times 2,
        // attempts 3 and 4 give differences 0 and 1 and fail, while attempt 5 gives 2 and passes.
        // Testing n >= nth first keeps the unsigned difference from wrapping.
        if (f.call == call && n >= f.nth && (f.times == 0 || n - f.nth < f.times)) {
            *result = f.result;
            return true;
        }
    }
    return false;
}

void BACKEND_PumpEvents(bool wait) {
    // A delivered event ends the pump even when the program is blocking, so such a call is not
    // counted as a wait and uses up no ON_WAIT event.
    if (deliver_due() || !wait) {
        return;
    }
    // The program blocks: hand it the next event kept for that, or end a run that would
    // otherwise wait for ever.
    ++scripted.waits;
    if (!deliver_first([](const Event& e) { return e.when.kind == FAKE_When::ON_WAIT; })) {
        own_quit(FAKE_STARVED_EXIT);
    }
}

void BACKEND_ScreenSize(int* width, int* height) {
    *width = scripted.screen_width;
    *height = scripted.screen_height;
}

bool BACKEND_WindowCreated(HWND hwnd, LPCSTR, int, int) {
    scripted.windows.push_back(hwnd);
    return true;
}
void BACKEND_WindowShown(HWND, bool) {}
void BACKEND_WindowFocused(HWND) {}
void BACKEND_WindowDestroyed(HWND) {}

void BACKEND_ShowCursor(bool visible) {
    scripted.cursor_visible = visible;
}
void BACKEND_AllowScreenSaver(bool allowed) {
    scripted.screen_saver_allowed = allowed;
}
void BACKEND_AllowMonitorPower(bool allowed) {
    scripted.monitor_power_allowed = allowed;
}

HRESULT BACKEND_CreateDevice() {
    return DD_OK;
}
HRESULT BACKEND_SetCooperativeLevel(HWND hwnd, DWORD flags) {
    scripted.cooperation.push_back({hwnd, flags});
    return DD_OK;
}
HRESULT BACKEND_SetDisplayMode(DWORD, DWORD, DWORD) {
    return DD_OK;
}
LONG BACKEND_SurfacePitch(DWORD) {
    return scripted.pitch;
}
HRESULT BACKEND_Restore() {
    return DD_OK;
}

// The pointers handed out last until the next call or a reset. With supply off, the old blocks are
// still freed and buffers is left untouched.
bool BACKEND_ChainMemory(std::size_t stride, DWORD rows, BYTE* buffers[2]) {
    for (int i = 0; i < 2; ++i) {
        // Assigning an empty vector gives the memory back, whereas clear() would keep the block
        // allocated and a late write into it would go unnoticed.
        scripted.chain_memory[i] = std::vector<BYTE>();
        if (scripted.supply_chain) {
            scripted.chain_memory[i].assign(stride * rows, 0);
            buffers[i] = scripted.chain_memory[i].data();
        }
    }
    return scripted.supply_chain;
}

HRESULT BACKEND_Present(const void* pixels, LONG pitch, DWORD width, DWORD height) {
    // Counted even when no frames are kept, since AFTER_FLIP events and the frame noted with each
    // text depend on it.
    ++scripted.frame_count;
    if (scripted.keep > 0) {
        keep_frame(static_cast<const BYTE*>(pixels), pitch, width, height);
    }
    return DD_OK;
}

// Builds one byte per pixel, 1 where covered, in rows as wide as the whole text. The buffer
// belongs to the backend and is overwritten by the next text.
bool BACKEND_RenderText(const char* text, int length, BACKEND_Glyphs* glyphs) {
    const int width = length * FAKE_GLYPH_WIDTH;
    scripted.glyphs.assign(static_cast<std::size_t>(width) * FAKE_GLYPH_HEIGHT, 0);
    for (int row = 0; row < FAKE_GLYPH_HEIGHT; ++row) {
        for (int col = 0; col < width; ++col) {
            // Column 9 of the text falls in character 9 / 8 = 1, at column 9 % 8 = 1 of its cell.
            if (FAKE_GlyphCovers(text[col / FAKE_GLYPH_WIDTH], col % FAKE_GLYPH_WIDTH, row)) {
                scripted.glyphs[static_cast<std::size_t>(row) * width + col] = 1;
            }
        }
    }
    *glyphs = BACKEND_Glyphs{scripted.glyphs.data(), width, FAKE_GLYPH_HEIGHT, width};
    return true;
}

void BACKEND_TextDrawn(LPCSTR text, int x, int y, DWORD color, int bk_mode) {
    scripted.texts.push_back({text, x, y, color, bk_mode, scripted.frame_count});
}

// ---- The backend's own calls -------------------------------------------------------------

DWORD GetTickCount() {
    // Counted directly and not through BACKEND_Fails, so a fault scripted for a clock has no
    // effect.
    ++count_of("GetTickCount");
    return scripted.ticks.read();
}

DWORD timeGetTime() {
    ++count_of("timeGetTime");
    return scripted.multimedia.read();
}

// Answers IDOK at once, as nobody is there to press a button. An injected fault returns 0, drops
// the scripted result and records no box.
int MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    HRESULT ignored = 0;
    if (BACKEND_Fails("MessageBoxA", &ignored)) {
        return 0;
    }
    // A null text or caption is recorded as empty, because a std::string cannot be built from a
    // null pointer.
    scripted.boxes.push_back({hWnd, lpText ? lpText : "", lpCaption ? lpCaption : "", uType});
    return IDOK;
}

bool FAKE_GlyphCovers(char ch, int col, int row) {
    // Bytes above 127 cover nothing whether char is signed or not: as negative values they fail
    // the first test, as large ones the second.
    if (ch <= ' ' || ch > '~' || col < 1 || col > 6 || row < 3 || row > 12) {
        return false;
    }
    // Inside the outline the character code shifts the diagonals: at column 3, row 5, 'A' (65)
    // sums to 73 and leaves the pixel clear, while 'C' (67) sums to 75, a multiple of 3, and
    // covers it.
    return col == 1 || col == 6 || row == 3 || row == 12 || (col + row + ch) % 3 == 0;
}

// ---- Control -----------------------------------------------------------------------------

void FAKE_Reset() {
    // The layer's state is reset first, while any chain memory supplied to it still exists; the
    // next line frees that memory.
    PLAT_ResetShared();
    scripted = Scripted{};
}

void FAKE_PostAt(FAKE_When when, UINT msg, WPARAM wParam, LPARAM lParam) {
    script(when, Action::POST, msg, wParam, lParam, false);
}

void FAKE_SendAt(FAKE_When when, UINT msg, WPARAM wParam, LPARAM lParam) {
    script(when, Action::SEND, msg, wParam, lParam, false);
}

void FAKE_ActivateAt(FAKE_When when, bool active) {
    script(when, Action::ACTIVATE, 0, 0, 0, active);
}

void FAKE_LoseSurfacesAt(FAKE_When when) {
    script(when, Action::LOSE, 0, 0, 0, false);
}

void FAKE_SetFlipLimit(unsigned flips) {
    // Compared with the number of Flip attempts since the reset: with a limit of 100, the 100th
    // attempt posts the quit.
    scripted.flip_limit = flips;
}

void FAKE_FailCall(const char* call, HRESULT result, unsigned nth, unsigned times) {
    scripted.faults.push_back({call, result, nth, times});
}

unsigned FAKE_CallCount(const char* call) {
    // Looks the name up without adding it, unlike count_of, so asking about a call never made
    // leaves the counts as they were.
    auto it = scripted.counts.find(std::string_view(call));
    return it == scripted.counts.end() ? 0 : it->second;
}

void FAKE_SetPitch(LONG pitch) {
    scripted.pitch = pitch;
}

void FAKE_SupplyChainMemory(bool supply) {
    scripted.supply_chain = supply;
}

const BYTE* FAKE_ChainMemory(int which) {
    // Used directly as an index, so which must be 0 or 1.
    const std::vector<BYTE>& memory = scripted.chain_memory[which];
    return memory.empty() ? nullptr : memory.data();
}

void FAKE_SetScreenSize(int width, int height) {
    scripted.screen_width = width;
    scripted.screen_height = height;
}

void FAKE_SetTickCount(DWORD value, DWORD step) {
    scripted.ticks = {value, step};
}
void FAKE_SetTimeGetTime(DWORD value, DWORD step) {
    scripted.multimedia = {value, step};
}

void FAKE_KeepFrames(std::size_t count) {
    scripted.keep = count;
    // Lowering the count drops the oldest frames at once; raising it brings none back.
    while (scripted.frames.size() > count) {
        scripted.frames.pop_front();
    }
}

std::size_t FAKE_FrameCount() {
    return scripted.frame_count;
}

// Returns a copy, which stays good after the kept frame's buffer is reused for a later one.
std::vector<std::uint32_t> FAKE_Frame(std::size_t index) {
    for (const KeptFrame& f : scripted.frames) {
        if (f.index == index) {
            return f.pixels;
        }
    }
    return {};
}

// Refers to the live list: boxes shown later appear in it, and a reset empties it.
const std::vector<FAKE_Box>& FAKE_Boxes() {
    return scripted.boxes;
}
const std::vector<FAKE_Text>& FAKE_Texts() {
    return scripted.texts;
}
std::vector<PLAT_WindowRecord> FAKE_Windows() {
    std::vector<PLAT_WindowRecord> windows;
    for (HWND hwnd : scripted.windows) {
        PLAT_WindowRecord record{};
        // Records are looked up at the time of asking, so they show each window's present state; a
        // handle the layer gives no record for is left out.
        if (PLAT_WindowRecordOf(hwnd, &record)) {
            windows.push_back(record);
        }
    }
    return windows;
}

bool FAKE_Class(const char* name, WNDCLASSA* record) {
    return PLAT_ClassRecord(name, record);
}

const std::vector<FAKE_Cooperation>& FAKE_CooperativeLevels() {
    return scripted.cooperation;
}

unsigned FAKE_WaitCount() {
    return scripted.waits;
}
bool FAKE_CursorVisible() {
    return scripted.cursor_visible;
}
bool FAKE_ScreenSaverAllowed() {
    return scripted.screen_saver_allowed;
}
bool FAKE_MonitorPowerAllowed() {
    return scripted.monitor_power_allowed;
}
int FAKE_LockBalance() {
    return PLAT_LockBalance();
}
