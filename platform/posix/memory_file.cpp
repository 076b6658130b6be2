// Anonymous shared-memory files for the display server's side of a frame.
#include "platform/posix/memory_file.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Older C libraries lack the name; the kernel has the flag since 6.3 and refuses it as unknown
// before that.
#ifndef MFD_NOEXEC_SEAL
constexpr unsigned int MFD_NOEXEC_SEAL = 0x0008U;
#endif

int NewFile(const char* name) {
    const int fd = memfd_create(name, MFD_CLOEXEC | MFD_NOEXEC_SEAL);
    if (fd >= 0 || errno != EINVAL) {
        return fd;
    }
    return memfd_create(name, MFD_CLOEXEC);
}

}  // namespace

int MEMFILE_Make(const char* name, std::size_t size) {
    const int fd = NewFile(name);
    if (fd < 0) {
        return -1;
    }
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
    const bool sized = ftruncate(fd, static_cast<off_t>(size)) == 0;
    const int error = errno;
    sigaction(SIGXFSZ, &previous, nullptr);
    if (!sized) {
        close(fd);
        errno = error;
        return -1;
    }
    return fd;
}
