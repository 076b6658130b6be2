// The checks a shared library passes before the dynamic loader maps it: its headers, and that
// the file holds every byte they point at.
#include "platform/posix/elf_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The machine this process runs on; 0 where it is not listed here, which skips that check.
#if defined(__x86_64__)
constexpr int MACHINE = EM_X86_64;
#elif defined(__aarch64__)
constexpr int MACHINE = EM_AARCH64;
#elif defined(__i386__)
constexpr int MACHINE = EM_386;
#elif defined(__arm__)
constexpr int MACHINE = EM_ARM;
#elif defined(__riscv)
constexpr int MACHINE = EM_RISCV;
#else
constexpr int MACHINE = 0;
#endif

// A library can only be mapped into a process of the same word size, which the pointer size tells.
constexpr unsigned char CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char DATA = ELFDATA2LSB;
#else
constexpr unsigned char DATA = ELFDATA2MSB;
#endif

// Reads exactly size bytes or fails, carrying on after short reads. It leaves the descriptor's own
// file position alone.
bool ReadAt(int fd, void* into, std::size_t size, off_t offset) {
    auto* bytes = static_cast<char*>(into);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before size bytes were read, which counts as a failure just as
        // an error does.
        if (got <= 0) {
            return false;
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += got;
    }
    return true;
}

// Whether [offset, offset + size) lies inside a file of file_size bytes, without overflow.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t file_size) {
    // In a file of 100 bytes, offset 90 leaves 10: size 10 passes and 11 does not. The first test
    // keeps the subtraction from going below zero.
    return offset <= file_size && size <= file_size - offset;
}

// Returns null when the header will do. Word size and byte order come first, since the fields
// after e_ident only read correctly when both match.
const char* HeaderFault(const ElfW(Ehdr) & header) {
    if (header.e_ident[EI_CLASS] != CLASS || header.e_ident[EI_DATA] != DATA ||
        (MACHINE != 0 && header.e_machine != MACHINE)) {
        return "built for another kind of machine";
    }
    if (header.e_type != ET_DYN) {
        return "not a shared library";
    }
    // The table is read straight into an array of this process's own header type, so the entry
    // size must match exactly.
    if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0) {
        return "no usable program headers";
    }
    return nullptr;
}

// Sets *why only when it answers false, and leaves fd open for the caller to close.
bool Check(int fd, std::string* why) {
    struct stat status {};
    if (fstat(fd, &status) != 0) {
        *why = std::strerror(errno);
        return false;
    }
    // Comes before the size is used, because st_size tells the length of the contents only for a
    // regular file.
    if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size == 0) {
        *why = "empty";
        return false;
    }
    ElfW(Ehdr) header{};
    // A file shorter than the header is read as far as it goes, so 20 bytes of plain text are
    // reported as not ELF and 20 bytes of a real library as cut short.
    const std::size_t head = size < sizeof header ? static_cast<std::size_t>(size) : sizeof header;
    if (!ReadAt(fd, &header, head, 0)) {
        *why = "cannot be read";
        return false;
    }
    if (head < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        *why = "not an ELF file";
        return false;
    }
    if (head < sizeof header) {
        *why = "cut short: shorter than an ELF header";
        return false;
    }
    if (const char* fault = HeaderFault(header)) {
        *why = fault;
        return false;
    }
    // e_phnum has 16 bits, so even with 56-byte entries the table stays under 4 MB and the product
    // cannot overflow.
    const std::uint64_t table = std::uint64_t{header.e_phnum} * sizeof(ElfW(Phdr));
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!Inside(header.e_phoff, table, size) ||
        !ReadAt(fd, segments.data(), table, static_cast<off_t>(header.e_phoff))) {
        *why = "cut short: its program headers lie past its end";
        return false;
    }
    for (const ElfW(Phdr) & segment : segments) {
        // PT_NULL marks an unused entry whose other fields mean nothing. Only the bytes held in
        // the file are checked, as p_memsz may rightly be larger for zero-filled data.
        if (segment.p_type != PT_NULL && !Inside(segment.p_offset, segment.p_filesz, size)) {
            *why = "cut short: " + std::to_string(size) + " bytes, its segments reach byte " +
                   std::to_string(segment.p_offset + segment.p_filesz);
            return false;
        }
    }
    return true;
}

}  // namespace

bool ELFFILE_Loadable(const std::string& path, std::string* why) {
    // O_NONBLOCK keeps the open from hanging on a named pipe with no writer; Check then turns it
    // down as not a regular file.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        *why = std::strerror(errno);
        return false;
    }
    const bool loadable = Check(fd, why);
    close(fd);
    return loadable;
}
