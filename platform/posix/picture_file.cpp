// Reading a picture's file on POSIX systems (platform/desktop/picture_file.h): opened without
// blocking (a FIFO would wait for a writer), judged by what the descriptor is, then read whole.
#include "platform/desktop/picture_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// What a file that is not a regular one is, for its reason.
const char* KindOf(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

std::string Megabytes(std::uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

bool ReadAll(int fd, std::vector<std::uint8_t>* bytes, std::string* reason) {
    std::size_t done = 0;
    while (done < bytes->size()) {
        ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            *reason = std::strerror(errno);
            return false;
        }
        if (got == 0) {
            // Shrunk since it was looked at: what there is counts.
            bytes->resize(done);
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

bool PFILE_Read(const std::string& path, std::uint64_t limit, std::vector<std::uint8_t>* bytes,
                std::string* reason) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        *reason = std::strerror(errno);
    } else if (S_ISDIR(info.st_mode)) {
        *reason = std::strerror(EISDIR);
        ok = false;
    } else if (!S_ISREG(info.st_mode)) {
        *reason = std::string("it is ") + KindOf(info.st_mode) + ", not a picture file";
        ok = false;
    } else if (static_cast<std::uint64_t>(info.st_size) > limit) {
        *reason = "at " + Megabytes(static_cast<std::uint64_t>(info.st_size)) +
                  " it is larger than the " + Megabytes(limit) + " a picture may be";
        ok = false;
    } else {
        bytes->resize(static_cast<std::size_t>(info.st_size));
        ok = ReadAll(fd, bytes, reason);
    }
    close(fd);
    return ok;
}
