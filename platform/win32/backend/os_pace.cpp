// Frame pacing on the platform's SDK: DwmFlush where the desktop is composed and the call
// really waits for the compositor's next frame, else a high-resolution waitable timer slept to.
#include <windows.h>
// After <windows.h>, which it builds on.
#include <dwmapi.h>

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
    std::int64_t next_deadline_ns = 0;
    int quick_flushes = 0;
    LARGE_INTEGER frequency{};
};
PaceData data;

void ChooseTimer() {
    data.timer = CreateWaitableTimerExW(nullptr, nullptr, TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (data.timer != nullptr) {
        data.how = How::HIGH_RESOLUTION_TIMER;
        return;
    }
    // An ordinary timer keeps to the system's tick; a millisecond tick is asked for, for the
    // life of the process.
    timeBeginPeriod(1);
    data.timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    data.how = data.timer != nullptr ? How::TIMER : How::SLEEP;
}

void Choose() {
    BOOL composed = FALSE;
    if (SUCCEEDED(DwmIsCompositionEnabled(&composed)) && composed) {
        data.how = How::COMPOSITOR;
        return;
    }
    ChooseTimer();
}

void SleepUntil(std::int64_t deadline_ns) {
    std::int64_t wait_ns = deadline_ns - OSPACE_NowNs();
    if (wait_ns <= 0) {
        return;
    }
    if (data.how == How::SLEEP) {
        Sleep(static_cast<DWORD>(wait_ns / 1'000'000));
        return;
    }
    LARGE_INTEGER due;
    // Negative: relative to now, in units of 100 ns.
    due.QuadPart = -(wait_ns / NS_PER_TIMER_UNIT);
    if (SetWaitableTimer(data.timer, &due, 0, nullptr, nullptr, FALSE)) {
        WaitForSingleObject(data.timer, INFINITE);
    }
}

// The compositor's flush, given up for the timer once it proves not to wait.
bool Flush() {
    std::int64_t before = OSPACE_NowNs();
    if (FAILED(DwmFlush())) {
        data.quick_flushes = FLUSH_QUICK_LIMIT;
    } else if (OSPACE_NowNs() - before < FLUSH_MIN_NS) {
        ++data.quick_flushes;
    } else {
        data.quick_flushes = 0;
    }
    if (data.quick_flushes >= FLUSH_QUICK_LIMIT) {
        ChooseTimer();
        return false;
    }
    return true;
}

}  // namespace

std::int64_t OSPACE_NowNs() {
    if (data.frequency.QuadPart == 0) {
        QueryPerformanceFrequency(&data.frequency);
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const std::int64_t f = data.frequency.QuadPart;
    return now.QuadPart / f * NS_PER_S + now.QuadPart % f * NS_PER_S / f;
}

void OSPACE_Start(int refresh_hz) {
    data.refresh_hz = refresh_hz > 0 ? refresh_hz : DEFAULT_REFRESH_HZ;
    data.next_deadline_ns = 0;
    if (data.how == How::UNDECIDED) {
        Choose();
    }
}

int OSPACE_RefreshHz() {
    return data.refresh_hz;
}

std::int64_t OSPACE_PeriodNs() {
    return NS_PER_S / data.refresh_hz;
}

void OSPACE_Wait() {
    if (data.how == How::UNDECIDED) {
        Choose();
    }
    const std::int64_t period = OSPACE_PeriodNs();
    if (data.how == How::COMPOSITOR && Flush()) {
        data.next_deadline_ns = OSPACE_NowNs() + period;
        return;
    }
    std::int64_t now = OSPACE_NowNs();
    if (data.next_deadline_ns == 0 || now > data.next_deadline_ns + period) {
        data.next_deadline_ns = now;
    } else if (now < data.next_deadline_ns) {
        SleepUntil(data.next_deadline_ns);
    }
    data.next_deadline_ns += period;
}

const char* OSPACE_How() {
    switch (data.how) {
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
