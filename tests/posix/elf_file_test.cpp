// The check before a library is loaded: a library cut short (which crashed the loader with
// SIGBUS), empty, or not a library at all is refused with its reason; a whole one passes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/posix/elf_file.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ElfCheck : public testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/elf_file_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        library_ = ReadAll(LIBRARY_PATH);
        ASSERT_GT(library_.size(), 4096U);
    }
    void TearDown() override {
        std::string ignored = std::to_string(system(("rm -rf " + dir_).c_str()));
    }
    // A file in the scratch directory holding bytes.
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::string dir_;
    std::string library_;
};

TEST_F(ElfCheck, AWholeLibraryPassesAndEveryBrokenOneSaysWhy) {
    std::string not_shared = library_;
    not_shared[16] = 2;  // e_type: an executable, not a shared object
    std::string other_class = library_;
    other_class[4] = other_class[4] == 2 ? 1 : 2;  // EI_CLASS
    struct Case {
        const char* name;
        std::string path;
        bool loadable;
        const char* reason;
    };
    const Case cases[] = {
        {"whole", File("whole.so", library_), true, ""},
        {"cut in half", File("half.so", library_.substr(0, library_.size() / 2)), false,
         "cut short"},
        {"its header only", File("header.so", library_.substr(0, 64)), false, "cut short"},
        {"shorter than a header", File("stub.so", library_.substr(0, 10)), false, "cut short"},
        {"empty", File("empty.so", ""), false, "empty"},
        {"text", File("text.so", "not a library, just some words\n"), false, "not an ELF file"},
        {"an executable", File("exe.so", not_shared), false, "not a shared library"},
        {"another class", File("class.so", other_class), false, "another kind of machine"},
        {"a directory", dir_, false, "not a regular file"},
        {"missing", dir_ + "/missing.so", false, "No such file"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ELFFILE_Loadable(c.path, &why), c.loadable) << c.name << ": " << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << c.name << ": " << why;
    }
}

}  // namespace
