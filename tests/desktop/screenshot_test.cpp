// Screenshots as files: exact pixels read back with libpng, the names, never an existing file
// replaced, and a directory that cannot be written.
#include <gtest/gtest.h>

#include <png.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "platform/desktop/screenshot_folder.h"
#include "platform/desktop/screenshot_name.h"
#include "platform/posix/png_file.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-18 18:15:00 UTC.
constexpr std::time_t WHEN = 1797617700;
constexpr int WIDTH = 7;
constexpr int HEIGHT = 5;
constexpr int PITCH = 40;  // wider than the row, as surfaces are

class Screenshot : public testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        char templ[] = "/tmp/shot-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = fs::canonical(templ);
        frame.assign(PITCH / 4 * HEIGHT, 0xDEADBEEF);
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                frame[y * PITCH / 4 + x] =
                    static_cast<std::uint32_t>(x * 0x230000 + y * 0x3100 + x * y + 7);
            }
        }
    }
    void TearDown() override { fs::remove_all(dir); }

    bool Save(std::string* line) {
        return PNGFILE_Save(dir.c_str(), WHEN, frame.data(), PITCH, WIDTH, HEIGHT, line);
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
    ASSERT_EQ(image.width, static_cast<png_uint_32>(WIDTH));
    ASSERT_EQ(image.height, static_cast<png_uint_32>(HEIGHT));
    // Stored without alpha: the frame's top byte (0 in the program's words) is no transparency.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0) << image.message;
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const std::uint8_t* p = &rgb[(y * WIDTH + x) * 3];
            std::uint32_t word = frame[y * PITCH / 4 + x] & 0xFFFFFF;
            ASSERT_EQ(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]), word)
                << x << "," << y;
        }
    }
}

TEST_F(Screenshot, TheSecondShotOfASecondIsNumberedTwo) {
    EXPECT_EQ(SHOT_Name(WHEN, 1), "bandroll-20261218-181500.png");
    EXPECT_EQ(SHOT_Name(WHEN, 2), "bandroll-20261218-181500-2.png");
    EXPECT_EQ(SHOT_Name(WHEN, SHOT_MAX_SAME_SECOND), "bandroll-20261218-181500-999.png");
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

// (With no frame shown nothing is asked of the writer: tests/desktop/policy_test.cpp.)
TEST_F(Screenshot, NothingWritableSaysSoAndLeavesNoFile) {
    // A regular file where the directory should be fails for root too, unlike a mode bit.
    fs::path file = dir / "not-a-dir";
    { std::ofstream(file) << "x"; }
    std::string line;
    EXPECT_FALSE(PNGFILE_Save(file.c_str(), WHEN, frame.data(), PITCH, WIDTH, HEIGHT, &line));
    // Not "exists": no other name is tried, and the reason is the system's own.
    EXPECT_EQ(line, "Screenshot not saved: cannot write in " + file.string() + " (" +
                        std::strerror(ENOTDIR) + ")");

    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// A frame whose PNG is some 50 KB: noise does not compress.
std::vector<std::uint32_t> Noise(int width, int height) {
    std::vector<std::uint32_t> noise(static_cast<std::size_t>(width) * height);
    std::uint32_t state = 12345;
    for (std::uint32_t& word : noise) {
        state = state * 1103515245u + 12345u;
        word = state >> 8;
    }
    return noise;
}

constexpr int NOISE_SIDE = 128;

// A write that fails past the file-size limit (SIGXFSZ left as it comes: by default it would
// end the process) leaves no partial file behind, says the system's reason and lets the next
// shot succeed: before the first byte, and in the middle of the PNG.
TEST_F(Screenshot, AWritePastTheFileSizeLimitFailsAsAnErrorAndLeavesNoFile) {
    const std::vector<std::uint32_t> noise = Noise(NOISE_SIDE, NOISE_SIDE);
    for (rlim_t limit : {rlim_t{0}, rlim_t{16}, rlim_t{8192}}) {
        SCOPED_TRACE(limit);
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit tiny = saved;
        tiny.rlim_cur = limit;
        ASSERT_EQ(std::signal(SIGXFSZ, SIG_DFL), SIG_DFL);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
        std::string line;
        const bool saved_shot = PNGFILE_Save(dir.c_str(), WHEN, noise.data(), NOISE_SIDE * 4,
                                             NOISE_SIDE, NOISE_SIDE, &line);
        setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_FALSE(saved_shot);
        const std::string path = (dir / "bandroll-20261218-181500.png").string();
        EXPECT_EQ(line, "Screenshot not saved: " + path + " (" + std::strerror(EFBIG) + ")");
        EXPECT_FALSE(fs::exists(path));
    }
    std::string line;
    EXPECT_TRUE(Save(&line)) << line;
}

// Runs body in a child with a 16 KiB tmpfs mounted over dir in a mount namespace of its own,
// which the rest of the system never sees; body's line comes back. False when this machine
// gives no such namespace.
bool InFullFolder(const fs::path& dir, bool (*body)(const fs::path&, std::string*),
                  std::string* line, bool* ok) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        return false;
    }
    pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        bool alone = unshare(CLONE_NEWNS) == 0;
        if (!alone && unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            // Ourselves mapped onto the namespace's root, who may mount there.
            std::ofstream("/proc/self/setgroups") << "deny";
            std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
            std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
            alone = true;
        }
        // Private first: a shared root would carry the mount back to everyone else.
        if (!alone || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0) {
            _exit(77);
        }
        std::string said;
        const bool passed = body(dir, &said);
        (void)!write(pipe_fds[1], said.data(), said.size());
        _exit(passed ? 0 : 1);
    }
    close(pipe_fds[1]);
    char buffer[512];
    ssize_t got = 0;
    line->clear();
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        line->append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        return false;
    }
    *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return true;
}

// A full disk: the system's reason ("No space left on device"), not libpng's, and no file.
TEST_F(Screenshot, AFullDiskSaysTheSystemsReasonAndLeavesNoFile) {
    std::string line;
    bool ok = false;
    auto body = [](const fs::path& folder, std::string* said) {
        const std::vector<std::uint32_t> noise = Noise(NOISE_SIDE, NOISE_SIDE);
        const bool saved = PNGFILE_Save(folder.c_str(), WHEN, noise.data(), NOISE_SIDE * 4,
                                        NOISE_SIDE, NOISE_SIDE, said);
        return !saved && fs::is_empty(folder);
    };
    if (!InFullFolder(dir, body, &line, &ok)) {
        GTEST_SKIP() << "no mount namespace for a small tmpfs on this machine";
    }
    EXPECT_TRUE(ok) << "saved, or left a file: " << line;
    EXPECT_EQ(line, "Screenshot not saved: " + (dir / "bandroll-20261218-181500.png").string() +
                        " (" + std::strerror(ENOSPC) + ")");
}

// user-dirs.dirs as its writer means it, never run: only "$HOME/..." and "/..." in quotes.
TEST(ScreenshotFolder, ThePicturesEntryOfUserDirsIsReadAsWrittenNeverRun) {
    struct Case {
        const char* text;
        const char* folder;  // "" for none
    };
    const Case cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"$HOME/Music\"",
         "/home/u/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/shots/\"\n", "/srv/shots"},
        {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\" \\$x\"\n", "/home/u/My \"Pics\" $x"},
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/u"},  // turned off: the home folder itself
        {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},
        // Nothing a shell would expand or run is taken.
        {"XDG_PICTURES_DIR=\"$(rm -rf ~)\"\n", ""},
        {"XDG_PICTURES_DIR=\"`id`/x\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOMEDIR/x\"\n", ""},
        {"XDG_PICTURES_DIR=$HOME/Pictures\n", ""},
        {"XDG_PICTURES_DIR=\"relative/Pictures\"\n", ""},
        {"XDG_PICTURES_DIR=\"$HOME/unclosed\n", ""},
        {"#XDG_PICTURES_DIR=\"/x\"\nMY_XDG_PICTURES_DIR=\"/y\"\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SHOT_PicturesEntry(c.text, "/home/u"), c.folder);
    }
}

// The choice, else the pictures folder of user-dirs.dirs (in XDG_CONFIG_HOME or ~/.config),
// else ~/Pictures; made when missing, with its parents.
TEST(ScreenshotFolder, TheChosenFolderElseThePicturesFolderMadeWhenMissing) {
    char templ[] = "/tmp/home-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    const std::string home = templ;
    fs::create_directories(home + "/.config");
    fs::create_directories(home + "/conf");
    { std::ofstream(home + "/conf/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder/2026\"\n"; }
    struct Case {
        SHOT_Places places;
        std::string folder;
    };
    const std::string conf = home + "/conf";
    const Case cases[] = {
        {{nullptr, nullptr, home.c_str()}, home + "/Pictures"},
        {{"", "", home.c_str()}, home + "/Pictures"},
        {{nullptr, conf.c_str(), home.c_str()}, home + "/Bilder/2026"},
        {{nullptr, "conf", home.c_str()}, home + "/Pictures"},  // relative: no value
        {{"/tmp/elsewhere/", conf.c_str(), home.c_str()}, "/tmp/elsewhere"},
        {{"shots", nullptr, nullptr}, "shots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        std::string folder;
        std::string why;
        ASSERT_TRUE(SHOT_Folder(c.places, &folder, &why)) << why;
        EXPECT_EQ(folder, c.folder);
    }
    std::string folder;
    std::string why;
    EXPECT_FALSE(SHOT_Folder({nullptr, nullptr, nullptr}, &folder, &why));
    EXPECT_EQ(why, "Screenshot not saved: no home folder to save in (set BANDROLL_SCREENSHOT_DIR)");

    EXPECT_TRUE(SHOT_MakeFolder(home + "/Bilder/2026", &why)) << why;
    EXPECT_TRUE(fs::is_directory(home + "/Bilder/2026"));
    EXPECT_TRUE(SHOT_MakeFolder(home + "/Bilder/2026", &why)) << "already there";
    { std::ofstream(home + "/file") << "x"; }
    EXPECT_FALSE(SHOT_MakeFolder(home + "/file", &why));
    EXPECT_EQ(why, "Screenshot not saved: cannot make the folder " + home + "/file (" +
                       std::strerror(ENOTDIR) + ")");
    EXPECT_FALSE(SHOT_MakeFolder(home + "/file/below", &why));
    EXPECT_NE(why.find(std::strerror(ENOTDIR)), std::string::npos) << why;
    // A pictures folder that is a link to a drive not mounted: named as such, nothing made.
    fs::create_directory_symlink(home + "/gone/Pictures", home + "/Pictures");
    EXPECT_FALSE(SHOT_MakeFolder(home + "/Pictures", &why));
    EXPECT_EQ(why, "Screenshot not saved: cannot make the folder " + home +
                       "/Pictures (a link to " + home + "/gone/Pictures, which is not there)");
    EXPECT_FALSE(SHOT_MakeFolder(home + "/Pictures/2026", &why));
    EXPECT_NE(why.find("(" + home + "/Pictures is a link to " + home + "/gone/Pictures, which"),
              std::string::npos)
        << why;
    EXPECT_FALSE(fs::exists(home + "/gone"));
    fs::remove_all(home);
}

}  // namespace
