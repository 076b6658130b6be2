// The handoff's system side on POSIX systems (platform/desktop/handoff_os.h): $XDG_RUNTIME_DIR (a
// tmpfs of the user's own, emptied at logout) or the temporary directory, mkdtemp, kill(pid, 0),
// and the start directory held open so that it is found again even when renamed meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/desktop/handoff_os.h"

namespace {

int start_fd = -1;

bool UsableBase(const char* value) {
    struct stat info {};
    return value != nullptr && value[0] == '/' && stat(value, &info) == 0 &&
           S_ISDIR(info.st_mode) && access(value, W_OK | X_OK) == 0;
}

}  // namespace

std::filesystem::path HOS_Base() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(name);
        if (UsableBase(value)) {
            return value;
        }
    }
    return "/tmp";
}

bool HOS_MakePrivate(const std::filesystem::path& base, const std::string& prefix,
                     std::filesystem::path* made, std::string* reason) {
    std::string name = (base / (prefix + "XXXXXX")).string();
    // mkdtemp makes it mode 0700, under a name nobody could have taken before.
    if (mkdtemp(name.data()) == nullptr) {
        *reason = base.string() + ": " + std::strerror(errno);
        return false;
    }
    *made = name;
    return true;
}

long HOS_ProcessId() {
    return static_cast<long>(getpid());
}

bool HOS_Stale(const std::filesystem::path& entry, long pid) {
    struct stat info {};
    if (lstat(entry.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
        return false;
    }
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

bool HOS_Switch(const std::filesystem::path& dir, std::string* reason) {
    start_fd = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (start_fd < 0) {
        *reason = std::string("the current directory: ") + std::strerror(errno);
        return false;
    }
    if (chdir(dir.c_str()) != 0) {
        *reason = dir.string() + ": " + std::strerror(errno);
        close(start_fd);
        start_fd = -1;
        return false;
    }
    return true;
}

void HOS_Back() {
    if (start_fd >= 0) {
        // The directory held open is still there even when renamed or removed meanwhile.
        if (fchdir(start_fd) != 0) {
            std::fprintf(stderr, "bandroll: back to the start directory: %s\n",
                         std::strerror(errno));
        }
        close(start_fd);
        start_fd = -1;
    }
}
