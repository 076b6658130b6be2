// The deadlines of the quit signals and of a guarded step, each run in a child process of its
// own: a step that returned in time leaves the process alone, one that never returns ends it
// with its line, a quit during a step keeps the quit's deadline, a stray SIGALRM changes nothing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/posix/signals.h"

namespace {

constexpr char STEP_LINE[] = "step not done\n";
constexpr char LATE_START[] = "bandroll: asked to quit, and not ended 2 s later";

struct Ended {
    int code;  // the exit code, or -1 when killed by a signal
    std::string said;
};

// Runs body in a child with standard error into a pipe; the child ends with 0 after body
// unless something ends it first.
Ended RunChild(void (*body)()) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return {-2, "no pipe"};
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        SIGNALS_Start();
        body();
        _exit(0);
    }
    close(pipe_fds[1]);
    Ended ended{-2, ""};
    char buffer[256];
    ssize_t got = 0;
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        ended.said.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ended.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ended;
}

// Sleeps whole, through the signals that interrupt a sleep.
void SleepMs(long ms) {
    timespec left{ms / 1000, (ms % 1000) * 1000000};
    while (nanosleep(&left, &left) != 0) {
    }
}

TEST(Signals, AStepDoneInTimeLeavesTheProcessAlone) {
    const Ended ended = RunChild([] {
        SIGNALS_StepStart(1, STEP_LINE);
        SIGNALS_StepDone();
        SleepMs(1400);
    });
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.said, "");
}

TEST(Signals, AStepNeverDoneEndsTheProcessWithItsLine) {
    const Ended ended = RunChild([] {
        SIGNALS_StepStart(1, STEP_LINE);
        SleepMs(3000);
    });
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.said, STEP_LINE);
}

TEST(Signals, AQuitDuringAStepKeepsTheQuitsDeadline) {
    const Ended ended = RunChild([] {
        SIGNALS_StepStart(1, STEP_LINE);
        raise(SIGTERM);
        // The step returns at last; the quit is still not answered.
        SleepMs(1200);
        SIGNALS_StepDone();
        SleepMs(3000);
    });
    EXPECT_EQ(ended.code, 1);
    EXPECT_EQ(ended.said.rfind(LATE_START, 0), 0U) << ended.said;
}

TEST(Signals, AStrayAlarmDuringAStepChangesNothing) {
    const Ended ended = RunChild([] {
        SIGNALS_StepStart(2, STEP_LINE);
        raise(SIGALRM);
        SIGNALS_StepDone();
        SleepMs(500);
    });
    EXPECT_EQ(ended.code, 0);
    EXPECT_EQ(ended.said, "");
}

}  // namespace
