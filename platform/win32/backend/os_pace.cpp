// Frame pacing on the platform's SDK: DwmFlush where the desktop is composed and the call
// really waits for the compositor's next frame, else a high-resolution waitable timer slept to.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <dwmapi.h>

#include "platform/desktop/deadline.h"
#include "platform/win32/backend/os_pace.h"

namespace {

constexpr int DEFAULT_REFRESH_HZ = 60;
constexpr std::int64_t NS_PER_S = 1'000'000'000;
constexpr std::int64_t NS_PER_TIMER_UNIT = 100;
// Named by value: older SDK headers lack it. Windows 10 1803 and later; Wine has it too.
constexpr DWORD TIMER_HIGH_RESOLUTION = 0x00000002;
// A compositor's flush that returns sooner than this did not wait for a frame (no compositor
// runs, or it answers at once); this many of them in a row and the timer paces instead.
constexpr std::int64_t FLUSH_MIN_NS = 1'000'000;
constexpr int FLUSH_QUICK_LIMIT = 3;

enum class How { UNDECIDED, COMPOSITOR, HIGH_RESOLUTION_TIMER, TIMER, SLEEP };

struct PaceData {
    How how = How::UNDECIDED;
    HANDLE timer = nullptr;
    int refresh_hz = DEFAULT_REFRESH_HZ;
    DEADLINE_Schedule schedule;
    int quick_flushes = 0;
    LARGE_INTEGER frequency{};
};
PaceData pacer;

void ChooseTimer() {
    pacer.timer = CreateWaitableTimerExW(nullptr, nullptr, TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (pacer.timer != nullptr) {
        pacer.how = How::HIGH_RESOLUTION_TIMER;
        return;
    }
    // An ordinary timer keeps to the system's tick; a millisecond tick is asked for, for the
    // life of the process.
    timeBeginPeriod(1);
    pacer.timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    pacer.how = pacer.timer != nullptr ? How::TIMER : How::SLEEP;
}

void Choose() {
    BOOL composed = FALSE;
    if (SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed) {
        pacer.how = How::COMPOSITOR;
        return;
    }
    ChooseTimer();
}

void SleepUntil(std::int64_t deadline_ns) {
    std::int64_t wait_ns = deadline_ns - OSPACE_NowNs();
    if (wait_ns <= 0) {
        return;
    }
    if (pacer.how == How::SLEEP) {
        Sleep(static_cast<DWORD>(wait_ns / 1'000'000));
        return;
    }
    LARGE_INTEGER due;
    // Negative: relative to now, in units of 100 ns.
    due.QuadPart = -(wait_ns / NS_PER_TIMER_UNIT);
    if (SetWaitableTimer(pacer.timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(pacer.timer, INFINITE);
    }
}

// The compositor's flush, given up for the timer once it proves not to wait.
bool Flush() {
    std::int64_t before = OSPACE_NowNs();
    if (FAILED(DwmFlush())) {
        pacer.quick_flushes = FLUSH_QUICK_LIMIT;
    } else if (OSPACE_NowNs() - before < FLUSH_MIN_NS) {
        ++pacer.quick_flushes;
    } else {
        pacer.quick_flushes = 0;
    }
    if (pacer.quick_flushes >= FLUSH_QUICK_LIMIT) {
        ChooseTimer();
        return false;
    }
    return true;
}

}  // namespace

std::int64_t OSPACE_NowNs() {
    if (pacer.frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&pacer.frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::int64_t f = pacer.frequency.QuadPart;
    return now.QuadPart / f * NS_PER_S + now.QuadPart % f * NS_PER_S / f;
}

void OSPACE_Start(int refresh_hz) {
    pacer.refresh_hz = refresh_hz > 0 ? refresh_hz : DEFAULT_REFRESH_HZ;
    pacer.schedule = DEADLINE_Schedule{};
    if (pacer.how == How::UNDECIDED) {
        Choose();
    }
}

int OSPACE_RefreshHz() {
    return pacer.refresh_hz;
}

std::int64_t OSPACE_PeriodNs() {
    return NS_PER_S / pacer.refresh_hz;
}

void OSPACE_Wait() {
    if (pacer.how == How::UNDECIDED) {
        Choose();
    }
    const std::int64_t period = OSPACE_PeriodNs();
    if (pacer.how == How::COMPOSITOR && Flush()) {
        pacer.schedule.next_ns = OSPACE_NowNs() + period;
        return;
    }
    const std::int64_t wake_ns = DEADLINE_Next(&pacer.schedule, OSPACE_NowNs(), period);
    if (wake_ns != 0) {
        SleepUntil(wake_ns);
    }
}

const char* OSPACE_How() {
    switch (pacer.how) {
        case How::COMPOSITOR:
            return "the compositor (DwmFlush)";
        case How::HIGH_RESOLUTION_TIMER:
            return "a high-resolution waitable timer";
        case How::TIMER:
            return "a waitable timer";
        case How::SLEEP:
            return "Sleep";
        case How::UNDECIDED:
            break;
    }
    return "nothing yet";
}
