// Screenshots as files: exact pixels read back with libpng, the names, never an existing file
// replaced, and a directory that cannot be written.
#include <gtest/gtest.h>

#include <png.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/desktop/screenshot_name.h"
#include "platform/sdl/sdl_screenshot.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-18 18:15:00 UTC.
constexpr std::time_t kWhen = 1797617700;
constexpr int kWidth = 7;
constexpr int kHeight = 5;
constexpr int kPitch = 40;  // wider than the row, as surfaces are

class Screenshot : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        char templ[] = "/tmp/shot-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = fs::canonical(templ);
        frame.assign(kPitch / 4 * kHeight, 0xDEADBEEF);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                frame[y * kPitch / 4 + x] =
                    static_cast<std::uint32_t>(x * 0x230000 + y * 0x3100 + x * y + 7);
            }
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    bool Save(std::string* line) {
        return SCREENSHOT_Save(dir.c_str(), kWhen, frame.data(), kPitch, kWidth, kHeight, line);
    }

    fs::path dir;
    std::vector<std::uint32_t> frame;
};

TEST_F(Screenshot, SavesTheFramesExactPixelsUnderADatedNameAndSaysWhere) {
    std::string line;
    ASSERT_TRUE(Save(&line)) << line;
    fs::path path = dir / "bandroll-20261218-181500.png";
    EXPECT_EQ(line, "Screenshot saved: " + path.string());

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, path.c_str()), 0) << image.message;
    ASSERT_EQ(image.width, static_cast<png_uint_32>(kWidth));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(kHeight));
    // Stored without alpha: the frame's top byte (0 in the program's words) is no transparency.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint8_t* p = &rgb[(y * kWidth + x) * 3];
            std::uint32_t word = frame[y * kPitch / 4 + x] & 0xFFFFFF;
            ASSERT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), word)
                << x << "," << y;
        }
    }
}

TEST_F(Screenshot, TheSecondShotOfASecondIsNumberedTwo) {
    EXPECT_EQ(SHOT_Name(kWhen, 1), "bandroll-20261218-181500.png");
    EXPECT_EQ(SHOT_Name(kWhen, 2), "bandroll-20261218-181500-2.png");
    EXPECT_EQ(SHOT_Name(kWhen, SHOT_MAX_SAME_SECOND), "bandroll-20261218-181500-999.png");
    std::string line;
    ASSERT_TRUE(Save(&line));
    ASSERT_TRUE(Save(&line));
    EXPECT_EQ(line, "Screenshot saved: " + (dir / "bandroll-20261218-181500-2.png").string());
}

TEST_F(Screenshot, ShotsInTheSameSecondAreNumberedAndNoFileIsReplaced) {
    // Someone's file under the second name already.
    { std::ofstream(dir / "bandroll-20261218-181500-2.png") << "mine"; }
    std::string line;
    ASSERT_TRUE(Save(&line));
    ASSERT_TRUE(Save(&line));
    EXPECT_EQ(line, "Screenshot saved: " + (dir / "bandroll-20261218-181500-3.png").string());
    ASSERT_TRUE(Save(&line));
    EXPECT_EQ(line, "Screenshot saved: " + (dir / "bandroll-20261218-181500-4.png").string());
    std::ifstream mine(dir / "bandroll-20261218-181500-2.png");
    std::string content((std::istreambuf_iterator<char>(mine)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "mine");
    EXPECT_TRUE(fs::exists(dir / "bandroll-20261218-181500.png"));
}

TEST_F(Screenshot, NothingWritableOrNothingShownSaysSoAndLeavesNoFile) {
    // A regular file where the directory should be fails for root too, unlike a mode bit.
    fs::path file = dir / "not-a-dir";
    { std::ofstream(file) << "x"; }
    std::string line;
    EXPECT_FALSE(
        SCREENSHOT_Save(file.c_str(), kWhen, frame.data(), kPitch, kWidth, kHeight, &line));
    // Not "exists": no other name is tried, and the reason is the system's own.
    EXPECT_EQ(line, "Screenshot not saved: cannot write in " + file.string() + " (" +
                        std::strerror(ENOTDIR) + ")");

    EXPECT_FALSE(SCREENSHOT_Save(dir.c_str(), kWhen, nullptr, kPitch, kWidth, kHeight, &line));
    EXPECT_EQ(line, "Screenshot not taken: no frame has been shown yet");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A write that fails (as on a full disk: here past the file-size limit, which fails the
// buffered rest at close) leaves no partial file behind and says why.
TEST_F(Screenshot, AFailedWriteLeavesNoFileBehind) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tiny = saved;
    tiny.rlim_cur = 16;
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string line;
    const bool saved_shot = Save(&line);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(saved_shot);
    const std::string path = (dir / "bandroll-20261218-181500.png").string();
    EXPECT_EQ(line, "Screenshot not saved: " + path + " (" + std::strerror(EFBIG) + ")");
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
