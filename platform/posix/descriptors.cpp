// The process's standard descriptors: /dev/null where 0, 1 or 2 is closed, and standard error
// held in a file of its own while a library starts.
#include "platform/posix/descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/posix/memory_file.h"

namespace {

constexpr int STANDARD_COUNT = 3;
constexpr const char* NULL_DEVICE = "/dev/null";

// While standard error is held: where it went before, and the file that takes it meanwhile.
int saved_stderr = -1;
int held_file = -1;

void CloseHeld() {
    if (held_file >= 0) {
        close(held_file);
        held_file = -1;
    }
}

}  // namespace

bool DESCRIPTORS_OpenStandard() {
    for (int fd = 0; fd < STANDARD_COUNT; ++fd) {
        if (fcntl(fd, F_GETFD) != -1) {
            continue;
        }
        // open() takes the lowest free number: this one, as those below are open.
        int opened = open(NULL_DEVICE, fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != fd) {
            if (opened >= 0) {
                close(opened);
            }
            return false;
        }
    }
    return true;
}

// A display connection, the picture, the box's pipes, fonts and SDL's own need a few each;
// a run has been seen to need 7 at most.
bool DESCRIPTORS_Enough(std::string* why) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= rlim_t{DESCRIPTORS_NEEDED}) {
        return true;
    }
    if (limit.rlim_max >= rlim_t{DESCRIPTORS_NEEDED}) {
        limit.rlim_cur = DESCRIPTORS_NEEDED;
        if (setrlimit(RLIMIT_NOFILE, &limit) == 0) {
            return true;
        }
    }
    *why = "bandroll: only " + std::to_string(limit.rlim_max) +
           " open files are allowed (ulimit -n); it needs " + std::to_string(DESCRIPTORS_NEEDED);
    return false;
}

bool DESCRIPTORS_HoldStderr() {
    if (saved_stderr >= 0) {
        return false;
    }
    std::fflush(stderr);
    held_file = MEMFILE_Make("bandroll-stderr", 0);
    if (held_file < 0) {
        return false;
    }
    saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STANDARD_COUNT);
    if (saved_stderr < 0 || dup2(held_file, STDERR_FILENO) < 0) {
        if (saved_stderr >= 0) {
            close(saved_stderr);
            saved_stderr = -1;
        }
        CloseHeld();
        return false;
    }
    return true;
}

std::string DESCRIPTORS_ReleaseStderr() {
    std::string held;
    if (saved_stderr < 0) {
        return held;
    }
    std::fflush(stderr);
    dup2(saved_stderr, STDERR_FILENO);
    close(saved_stderr);
    saved_stderr = -1;
    char buffer[512];
    ssize_t count = 0;
    off_t offset = 0;
    while ((count = pread(held_file, buffer, sizeof buffer, offset)) > 0) {
        held.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
    CloseHeld();
    return held;
}
