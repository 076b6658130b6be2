// Tests of the default picture: any frame tells the band's roll, every build draws the same
// bytes, and fonts that cannot be read are refused with a reason and no picture.
#include "effect/effect.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::vector<char> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Built in place: GCC 12 at -O3 takes "'" + path.string() for an overlapping copy (-Wrestrict).
std::string Quoted(const std::filesystem::path& path) {
    std::string quoted = path.string();
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');
    return quoted;
}

// Runs the generator; its standard error lands in err.
int Draw(const std::filesystem::path& out, const std::filesystem::path& regular,
         const std::filesystem::path& bold, const std::filesystem::path& err) {
    const std::string command = Quoted(BANDROLL_MAKE_PICTURE) + " " + Quoted(out) + " " +
                                Quoted(regular) + " " + Quoted(bold) + " 2>" + Quoted(err);
    return std::system(command.c_str());
}

class Generator : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("picture_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// A screenshot tells the roll only if no two rows of the band look alike.
TEST(DefaultPicture, EveryBandRowDiffersFromEveryOther) {
    const std::vector<char> picture = Read(BANDROLL_PICTURE);
    ASSERT_EQ(picture.size(), std::size_t{kWidth} * kHeight * 3);
    std::set<std::string> rows;
    for (int y = FFX_BAND_TOP; y < FFX_BAND_BOTTOM; ++y) {
        const std::size_t start = (std::size_t{std::size_t(y)} * kWidth + FFX_BAND_LEFT) * 3;
        const std::string row(&picture[start], (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 3);
        EXPECT_TRUE(rows.insert(row).second) << "band row " << y << " repeats an earlier one";
    }
}

TEST_F(Generator, DrawsTheSameBytesEveryTime) {
    ASSERT_EQ(Draw(dir_ / "image.raw", BANDROLL_FONT_REGULAR, BANDROLL_FONT_BOLD, dir_ / "err"), 0);
    EXPECT_EQ(Read(dir_ / "image.raw"), Read(BANDROLL_PICTURE));
}

TEST_F(Generator, RefusesAFontItCannotReadAndWritesNoPicture) {
    std::ofstream(dir_ / "notes.ttf") << "not a font at all\n";
    const struct {
        const char* name;
        std::filesystem::path regular;
        std::filesystem::path bold;
        std::string reason;
    } cases[] = {
        {"missing", dir_ / "gone.ttf", BANDROLL_FONT_BOLD,
         (dir_ / "gone.ttf").string() + ": No such file or directory"},
        {"not a font", BANDROLL_FONT_REGULAR, dir_ / "notes.ttf",
         (dir_ / "notes.ttf").string() + ": not a TrueType font with outlines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int status = Draw(dir_ / "image.raw", c.regular, c.bold, dir_ / "err");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::vector<char> err = Read(dir_ / "err");
        EXPECT_EQ(std::string(err.begin(), err.end()), "make_picture: " + c.reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "image.raw"));
    }
}

}  // namespace
