// Tests of the default picture: any frame tells the band's roll, every build draws the same
// bytes, each build's panel tells its own keys and way to a picture, and fonts that cannot be
// read are refused with a reason and no picture.
#include "effect/effect.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Runs the picture generator as a child process through the shell and checks the raw files and
// text it leaves. A picture is HEIGHT rows of WIDTH pixels at three bytes each, with no header, so
// the tests find the band by plain byte offsets. Draw writes a picture to a file that Read loads,
// while Lines captures the panel's text from standard output. The tests that draw go through the
// Generator fixture, which gives each its own scratch directory.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

std::vector<char> Read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Takes the file byte for byte. One that cannot be opened gives an empty vector and no error,
    // which ExpectBandRowsDiffer catches by its size check.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Built in place: GCC 12 at -O3 takes "'" + path.string() for an overlapping copy (-Wrestrict).
std::string Quoted(const std::filesystem::path& path) {
    // The single quotes make the shell take the path as one literal word, spaces included.
    std::string quoted = path.string();
    quoted.insert(quoted.begin(), '\'');
    quoted.push_back('\'');
    return quoted;
}

// Runs the generator for build; its standard error lands in err.
int Draw(const std::filesystem::path& out, const std::filesystem::path& regular,
         const std::filesystem::path& bold, const std::filesystem::path& err,
         const char* build = BANDROLL_PICTURE_FOR) {
    // build goes in unquoted, so it must be a single plain word. The 2> truncates err on each run,
    // so the file holds only the latest run's messages.
    const std::string command = Quoted(BANDROLL_MAKE_PICTURE) + " " + Quoted(out) + " " +
                                Quoted(regular) + " " + Quoted(bold) + " " + build + " 2>" +
                                Quoted(err);
    // This is the raw wait status, not the exit code: 0 means success, but an exit code of 1 must
    // be taken out with WEXITSTATUS.
    return std::system(command.c_str());
}

// The panel's text for build, as the generator lists it.
std::string Lines(const char* build) {
    const std::string command = Quoted(BANDROLL_MAKE_PICTURE) + " --lines " + build;
    std::string text;
    // If the pipe cannot be opened the text stays empty, and the caller's search for expected
    // phrases then fails.
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[256];
        // fgets stops after 255 characters or a newline, so a longer line arrives in pieces and
        // the appends join them again.
        while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
            text += chunk;
        }
        ::pclose(pipe);
    }
    return text;
}

// Each name serves both as the generator's argument and as the output file's stem. The first one
// is the reference the other pictures are compared with.
constexpr const char* BUILDS[] = {"desktop", "windows", "web"};

// Gives each test an empty directory of its own. The process id and the test's name in the path
// keep tests that run at the same time apart.
class Generator : public testing::Test {
  protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("picture_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run under the same name may have left; the refusal test needs
        // image.raw to be absent at the start.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

// A screenshot tells the roll only if no two rows of the band look alike.
void ExpectBandRowsDiffer(const std::vector<char>& picture) {
    // Guards the indexing below: a short or empty picture leaves this helper here, before any row
    // is read. The full size is 640 * 480 * 3 = 921600 bytes.
    ASSERT_EQ(picture.size(), std::size_t{WIDTH} * HEIGHT * 3);
    std::set<std::string> rows;
    for (int y = FFX_BAND_TOP; y < FFX_BAND_BOTTOM; ++y) {
        // Pixels before the row plus the left edge, times three bytes: with a left edge of 10, row
        // 2 would start at (2 * 640 + 10) * 3 = 3870.
        const std::size_t start = (std::size_t{std::size_t(y)} * WIDTH + FFX_BAND_LEFT) * 3;
        // The string is only a byte container that a set can order. It is built with an explicit
        // length, so zero bytes do not cut it short.
        const std::string row(&picture[start], (FFX_BAND_RIGHT - FFX_BAND_LEFT) * 3);
        // insert reports false in second when an equal row is already in the set. The check is not
        // fatal, so one run lists every repeated row.
        EXPECT_TRUE(rows.insert(row).second) << "band row " << y << " repeats an earlier one";
    }
}

TEST(DefaultPicture, EveryBandRowDiffersFromEveryOther) {
    ExpectBandRowsDiffer(Read(BANDROLL_PICTURE));
}

// Each build's panel names only the keys and the way to a picture that build has.
TEST(DefaultPicture, EachBuildTellsItsOwnKeysAndWayToAPicture) {
    const struct {
        const char* build;
        std::vector<std::string> says;
        // Matched as substrings, so the web build's "F1" rules out F10, F11 and F12 as well.
        std::vector<std::string> never;
    } cases[] = {
        {"desktop",
         {"SPACE: ", "ESC: ", "F11 or Alt+Enter: ", "F10: ", "F12: ", "F3: ",
          "open any picture with bandroll,", "drop it on the window"},
         {"image.raw", ".exe", "Open picture"}},
        {"windows",
         {"SPACE: ", "ESC: ", "F11 or Alt+Enter: ", "F10: ", "F12: ", "F3: ",
          "open any picture with bandroll, or drop it on the window",
          "bandroll-ddraw.exe has SPACE and ESC, and shows image.raw"},
         {"folder", "Open picture"}},
        {"web",
         {"SPACE: ", "ESC: ", "click or a key: full screen", "tap: ", "Open picture\u2026",
          "drop a picture on the page"},
         {"F1", "F3", "Alt+Enter", "image.raw", "bandroll,"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.build);
        const std::string lines = Lines(c.build);
        for (const std::string& said : c.says) {
            // The whole listing goes into the failure message, so a changed wording can be read
            // straight from the test's output.
            EXPECT_NE(lines.find(said), std::string::npos) << said << " in:\n" << lines;
        }
        for (const std::string& never : c.never) {
            EXPECT_EQ(lines.find(never), std::string::npos) << never << " in:\n" << lines;
        }
    }
}

// Every build's picture is the same outside the panel's text and tells the roll inside it.
TEST_F(Generator, EachBuildsPictureDiffersOnlyInTheBand) {
    std::vector<std::vector<char>> pictures;
    for (const char* build : BUILDS) {
        SCOPED_TRACE(build);
        const std::filesystem::path out = dir_ / (std::string(build) + ".raw");
        // A failed run ends the test here, which keeps pictures in step with BUILDS: index i below
        // names the build that drew picture i.
        ASSERT_EQ(Draw(out, BANDROLL_FONT_REGULAR, BANDROLL_FONT_BOLD, dir_ / "err", build), 0);
        pictures.push_back(Read(out));
        ExpectBandRowsDiffer(pictures.back());
    }
    // Offsets of whole rows, not just of the columns between the band's left and right edges. A
    // top of 10 would give 10 * 640 * 3 = 19200.
    const std::size_t bandStart = std::size_t{FFX_BAND_TOP} * WIDTH * 3;
    const std::size_t bandEnd = std::size_t{FFX_BAND_BOTTOM} * WIDTH * 3;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        SCOPED_TRACE(BUILDS[i]);
        EXPECT_TRUE(
            std::equal(pictures[0].begin(), pictures[0].begin() + bandStart, pictures[i].begin()));
        EXPECT_TRUE(std::equal(pictures[0].begin() + bandEnd, pictures[0].end(),
                               pictures[i].begin() + bandEnd));
        // One differing byte is enough here; it proves that the build's name reaches the drawing
        // at all.
        EXPECT_FALSE(std::equal(pictures[0].begin() + bandStart, pictures[0].begin() + bandEnd,
                                pictures[i].begin() + bandStart));
    }
}

TEST_F(Generator, DrawsTheSameBytesEveryTime) {
    // Leaves build at its default, BANDROLL_PICTURE_FOR, so that the fresh picture is comparable
    // with BANDROLL_PICTURE.
    ASSERT_EQ(Draw(dir_ / "image.raw", BANDROLL_FONT_REGULAR, BANDROLL_FONT_BOLD, dir_ / "err"), 0);
    EXPECT_EQ(Read(dir_ / "image.raw"), Read(BANDROLL_PICTURE));
}

TEST_F(Generator, RefusesAFontItCannotReadAndWritesNoPicture) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // generator opens the file.
    std::ofstream(dir_ / "notes.ttf") << "not a font at all\n";
    // Each case spoils one font and leaves the other good, once as the regular and once as the
    // bold one, so the reason must name the right argument.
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
        // WEXITSTATUS means something only after a normal exit, hence the order. The exact 1 also
        // tells a refusal from the shell's 127 for a command it cannot find.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        const std::vector<char> err = Read(dir_ / "err");
        // Compares all of standard error, so an extra warning fails as well as a wrong reason.
        EXPECT_EQ(std::string(err.begin(), err.end()), "make_picture: " + c.reason + "\n");
        EXPECT_FALSE(std::filesystem::exists(dir_ / "image.raw"));
    }
}

}  // namespace
