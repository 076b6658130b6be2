// The handoff of the user's picture: the private directory, the program's read from it and
// nothing left after, and the sweep of what a killed process left behind.
#include "platform/desktop/handoff.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/desktop/picture.h"
#include "platform/desktop/picture_run.h"

namespace fs = std::filesystem;

namespace {

class Handoff : public testing::Test {
  protected:
    void SetUp() override {
        runtime_ = fs::temp_directory_path() /
                   ("handoff_test_" + std::to_string(getpid()) + "_" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(runtime_);
        fs::create_directories(runtime_);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        start_ = fs::current_path();
    }
    void TearDown() override {
        HANDOFF_Discard();
        fs::current_path(start_);
        fs::remove_all(runtime_);
        unsetenv("XDG_RUNTIME_DIR");
    }
    std::vector<fs::path> Entries() const {
        std::vector<fs::path> entries;
        for (const fs::directory_entry& entry : fs::directory_iterator(runtime_)) {
            entries.push_back(entry.path());
        }
        return entries;
    }
    fs::path runtime_;
    fs::path start_;
};

std::vector<std::uint8_t> Picture() {
    std::vector<std::uint8_t> raw(PIC_RAW_BYTES);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        raw[i] = static_cast<std::uint8_t>(i % 251);
    }
    return raw;
}

// What the program does: "image.raw" from the current directory, mode "rb".
std::vector<std::uint8_t> ReadAsTheProgramDoes() {
    std::vector<std::uint8_t> read(PIC_RAW_BYTES + 1);
    std::FILE* file = std::fopen("image.raw", "rb");
    if (file == nullptr) {
        return {};
    }
    read.resize(std::fread(read.data(), 1, read.size(), file));
    std::fclose(file);
    return read;
}

TEST_F(Handoff, TheProgramReadsThePictureFromAPrivateDirectoryGoneRightAfter) {
    const std::vector<std::uint8_t> raw = Picture();
    std::string reason;
    ASSERT_TRUE(HANDOFF_Prepare(raw, &reason)) << reason;
    // Made, private, and not yet the current directory.
    std::vector<fs::path> made = Entries();
    ASSERT_EQ(made.size(), 1u);
    const std::string name = made[0].filename().string();
    EXPECT_EQ(name.rfind("bandroll-" + std::to_string(getpid()) + "-", 0), 0u) << name;
    struct stat info {};
    ASSERT_EQ(stat(made[0].c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::current_path(), start_);

    ASSERT_TRUE(HANDOFF_Enter(&reason)) << reason;
    EXPECT_EQ(ReadAsTheProgramDoes(), raw);
    EXPECT_TRUE(HANDOFF_Leave());
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_TRUE(Entries().empty());
    // Nothing handed over any more: later calls change nothing.
    EXPECT_FALSE(HANDOFF_Leave());
    ASSERT_TRUE(HANDOFF_Enter(&reason));
    EXPECT_EQ(fs::current_path(), start_);
}

// A run that ends before its read (its start-up failed) takes the directory with it.
TEST_F(Handoff, ARunEndingBeforeTheReadLeavesNothing) {
    std::string reason;
    ASSERT_TRUE(HANDOFF_Prepare(Picture(), &reason)) << reason;
    EXPECT_FALSE(HANDOFF_Leave());
    EXPECT_EQ(Entries().size(), 1u);
    HANDOFF_Discard();
    EXPECT_TRUE(Entries().empty());
}

// Killed while the program reads (kill -9 between the switch and the switch back): the next
// start sweeps the directory. Directories of live processes, and anything the handoff did not
// make, are left alone.
TEST_F(Handoff, WhatAKilledProcessLeftIsSweptAtTheNextStart) {
    const pid_t child = fork();
    if (child == 0) {
        std::string reason;
        if (HANDOFF_Prepare(Picture(), &reason) && HANDOFF_Enter(&reason)) {
            raise(SIGKILL);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_EQ(Entries().size(), 1u);

    const fs::path live = runtime_ / ("bandroll-" + std::to_string(getppid()) + "-live");
    const fs::path kept = runtime_ / ("bandroll-" + std::to_string(child) + "-kept");
    const fs::path other = runtime_ / "bandroll-notes";
    for (const fs::path& dir : {live, kept, other}) {
        fs::create_directory(dir);
        std::ofstream(dir / "image.raw") << "x";
    }
    std::ofstream(kept / "mine.txt") << "the user's";

    HANDOFF_Sweep();
    std::vector<fs::path> left = Entries();
    std::sort(left.begin(), left.end());
    std::vector<fs::path> expected = {other, live, kept};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::exists(live / "image.raw"));
    EXPECT_FALSE(fs::exists(kept / "image.raw"));
    EXPECT_TRUE(fs::exists(kept / "mine.txt"));
}

// A drop makes another run, once; the run after it is the last.
TEST_F(Handoff, ADroppedPictureRunsTheProgramOnceMore) {
    const fs::path photo = runtime_ / ".." / ("handoff_photo_" + std::to_string(getpid()) + ".ppm");
    {
        std::ofstream out(photo, std::ios::binary);
        out << "P6\n4 3\n255\n" << std::string(36, '\x40');
    }
    EXPECT_TRUE(PRUN_Dropped(photo.string(), 0));
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(BACKEND_RunAgain(0));
    PRUN_ChainMade();
    EXPECT_NE(fs::current_path(), start_);
    PRUN_Called(0);
    EXPECT_EQ(fs::current_path(), start_);
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(BACKEND_RunAgain(0));

    // F9: the same picture fitted anew for the next run, once more; three steps come back to
    // the fit in force, and nothing is fitted.
    EXPECT_TRUE(PRUN_NextFit(1, 0));
    EXPECT_EQ(Entries().size(), 1u);
    EXPECT_TRUE(BACKEND_RunAgain(0));
    HANDOFF_Discard();
    EXPECT_FALSE(PRUN_NextFit(3, 0));
    EXPECT_TRUE(Entries().empty());
    EXPECT_FALSE(BACKEND_RunAgain(0));
    fs::remove(photo);
}

}  // namespace
