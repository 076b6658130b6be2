// The SDL2 backend's command line and scale modes, in-process: what each argument list runs
// with or ends with, and where each mode puts the frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/desktop/options.h"

namespace {

// Takes the list by value so that the program name can go in front as argv[0] without changing the
// caller's table; the tables therefore hold only what a user types after the name. No null pointer
// follows the last entry, so the parser must go by the count.
OPT_Parsed Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "bandroll");
    return OPT_Parse(static_cast<int>(args.size()), args.data());
}

// Each row spells out every option, so it also proves that its arguments left the others at their
// defaults. The first row, with no arguments, gives those: no window, 1280 x 960, display -1, fit,
// not verbose.
struct Good {
    std::vector<const char*> args;
    bool window;
    int width;
    int height;
    // Stays -1 as long as no --display is given, because 0 is a display that can be asked for.
    int display;
    OPT_Scale scale;
    bool verbose;
};

TEST(Options, GoodCommandLinesRunWithWhatTheySay) {
    // Where arguments contradict each other the later one wins, but only in what it says:
    // --fullscreen after --window=800x600 turns the window off and keeps 800 x 600. The row with
    // 1x16384 holds the smallest width and the largest height taken.
    const Good cases[] = {
        {{}, false, 1280, 960, -1, OPT_Scale::FIT, false},
        {{"--window"}, true, 1280, 960, -1, OPT_Scale::FIT, false},
        {{"--window=800x600"}, true, 800, 600, -1, OPT_Scale::FIT, false},
        {{"--window=1x16384"}, true, 1, 16384, -1, OPT_Scale::FIT, false},
        {{"--window=800x600", "--fullscreen"}, false, 800, 600, -1, OPT_Scale::FIT, false},
        {{"--fullscreen", "--window"}, true, 1280, 960, -1, OPT_Scale::FIT, false},
        {{"--display=0"}, false, 1280, 960, 0, OPT_Scale::FIT, false},
        {{"--display=12"}, false, 1280, 960, 12, OPT_Scale::FIT, false},
        {{"--scale=integer"}, false, 1280, 960, -1, OPT_Scale::INTEGER, false},
        {{"--scale=stretch", "--scale=fit"}, false, 1280, 960, -1, OPT_Scale::FIT, false},
        {{"--verbose", "--scale=stretch", "--window=640x480", "--display=1"},
         true,
         640,
         480,
         1,
         OPT_Scale::STRETCH,
         true},
    };
    for (const Good& c : cases) {
        OPT_Parsed parsed = Parse(c.args);
        std::string line;
        for (const char* arg : c.args) {
            line += std::string(arg) + " ";
        }
        SCOPED_TRACE(line);
        // An assertion, not an expectation: the options of a command line that does not run say
        // nothing, so the test ends here and prints the parser's reason.
        ASSERT_TRUE(parsed.run) << parsed.error;
        // A command line that runs has nothing to print, neither help nor error.
        EXPECT_TRUE(parsed.out.empty());
        EXPECT_TRUE(parsed.error.empty());
        EXPECT_EQ(parsed.options.window, c.window);
        EXPECT_EQ(parsed.options.window_width, c.width);
        EXPECT_EQ(parsed.options.window_height, c.height);
        EXPECT_EQ(parsed.options.display, c.display);
        EXPECT_EQ(parsed.options.scale, c.scale);
        EXPECT_EQ(parsed.options.verbose, c.verbose);
    }
}

struct Bad {
    std::vector<const char*> args;
    const char* names;  // what the one error line must quote
};

TEST(Options, BadCommandLinesEndWithOneLineNamingTheProblemAndExitCode2) {
    // The numbers sit just past what is accepted: 16385 against the 16384 of the good rows, and 0
    // against 1. Signs are refused even where the number would fit, and 99999999999 is more than a
    // 32-bit int holds.
    const Bad cases[] = {
        {{"--frobnicate"}, "'--frobnicate'"},
        {{""}, "empty argument"},
        {{"--picture-fit=crop"}, "'crop'"},
        {{"--picture-fit"}, "--picture-fit: ''"},
        {{"-window"}, "'-window'"},
        {{"--window="}, "--window: ''"},
        {{"--window=800"}, "'800'"},
        {{"--window=800x"}, "'800x'"},
        {{"--window=0x600"}, "'0x600'"},
        {{"--window=16385x600"}, "'16385x600'"},
        {{"--window=-800x600"}, "'-800x600'"},
        {{"--window=+800x600"}, "'+800x600'"},
        {{"--window=800x600x2"}, "'800x600x2'"},
        {{"--window=99999999999x1"}, "'99999999999x1'"},
        {{"--display"}, "--display: ''"},
        {{"--display=-1"}, "'-1'"},
        {{"--display=one"}, "'one'"},
        {{"--display=64"}, "'64'"},
        {{"--scale=smooth"}, "'smooth'"},
        {{"--scale=FIT"}, "'FIT'"},
        {{"--scale"}, "--scale: ''"},
        {{"--verbose=1"}, "--verbose takes no value"},
        {{"--fullscreen=yes"}, "--fullscreen takes no value"},
        // The first problem ends parsing, even before a later --help.
        {{"--scale=integer", "--bogus", "--help"}, "'--bogus'"},
    };
    for (const Bad& c : cases) {
        // Needs at least one argument in every row, since back() of an empty vector is undefined.
        // In the last row it shows --help, although --bogus is what gets reported.
        SCOPED_TRACE(c.args.back());
        OPT_Parsed parsed = Parse(c.args);
        EXPECT_FALSE(parsed.run);
        EXPECT_EQ(parsed.exit_code, OPT_USAGE_EXIT);
        EXPECT_TRUE(parsed.out.empty());
        // Searches for the quoted part only, so the wording around it may change while the user
        // still sees which value was wrong.
        EXPECT_NE(parsed.error.find(c.names), std::string::npos) << parsed.error;
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << parsed.error;
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a test for the prefix.
        EXPECT_EQ(parsed.error.rfind("bandroll: ", 0), 0u) << parsed.error;
    }
}

// A picture is any argument that is not an option, or any after "--"; the first one is used
// and the others are named on one line as not used.
TEST(Options, ThePictureIsTheFirstArgumentThatIsNoOption) {
    struct Case {
        std::vector<const char*> args;
        const char* picture;
        PIC_Fit fit;
        // The whole line expected about surplus pictures, or "" when at most one was given. Such a
        // line does not stop the run.
        const char* ignored;
    };
    // After "--" even "--help" is a file name and prints no help, and the "--" itself does not
    // count as a picture. The last row takes surplus names from both sides of it, in the order
    // given.
    const Case cases[] = {
        {{}, "", PIC_Fit::FIT, ""},
        {{"photo.jpg"}, "photo.jpg", PIC_Fit::FIT, ""},
        {{"--window", "my photo.jpg", "--picture-fit=fill"}, "my photo.jpg", PIC_Fit::FILL, ""},
        {{"--picture-fit=stretch", "--", "-dash.png"}, "-dash.png", PIC_Fit::STRETCH, ""},
        {{"--", "--help"}, "--help", PIC_Fit::FIT, ""},
        {{"été.png", "b.png", "--", "-c.png"},
         "été.png",
         PIC_Fit::FIT,
         "bandroll: one picture at a time; not used: 'b.png', '-c.png'"},
    };
    for (const Case& c : cases) {
        OPT_Parsed parsed = Parse(c.args);
        SCOPED_TRACE(c.picture);
        ASSERT_TRUE(parsed.run) << parsed.error;
        EXPECT_EQ(parsed.options.picture, c.picture);
        EXPECT_EQ(parsed.options.picture_fit, c.fit);
        EXPECT_EQ(parsed.ignored, c.ignored);
    }
}

TEST(Options, HelpListsEveryOptionAndVersionNamesTheProgramBothExitingZero) {
    // Parsing stops at --help, so the --bogus behind it goes unreported; in the table of bad lines
    // --bogus comes first and wins.
    OPT_Parsed help = Parse({"--scale=integer", "--help", "--bogus"});
    EXPECT_FALSE(help.run);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.error.empty());
    for (const char* option :
         {"[PICTURE]", "--picture-fit=fit|fill|stretch", "--window[=WxH]", "--fullscreen",
          "--display=N", "--scale=fit|integer|stretch", "--verbose", "--version", "--help", "F11",
          "F12", "F10", "F3", "F9"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }

    // What the graph counts as a missed deadline, and where screenshots go.
    for (const char* said :
         {"1.5 periods", "red", "~/Pictures", "XDG_PICTURES_DIR", "BANDROLL_SCREENSHOT_DIR"}) {
        EXPECT_NE(help.out.find(said), std::string::npos) << said;
    }
    // The short form gives the same text, and the --scale=integer parsed before --help above has
    // no influence on it.
    EXPECT_EQ(Parse({"-h"}).out, help.out);

    OPT_Parsed version = Parse({"--version"});
    EXPECT_FALSE(version.run);
    EXPECT_EQ(version.exit_code, 0);
    // The literals are joined by the compiler, so BANDROLL_VERSION has to be defined as a string
    // literal.
    EXPECT_EQ(version.out, "bandroll " BANDROLL_VERSION "\n");
}

// The text of --help and --version reaches standard output, or the failed write is said and
// the exit is 1 (a full disk here), as command-line tools do; errors go to standard error.
TEST(Options, WhatEndsARunIsWrittenOrTheFailedWriteIsSaid) {
    struct Case {
        std::vector<const char*> args;
        // Null stands for a temporary file, whose content can be read back and compared.
        const char* out_path;
        int code;
        const char* err;
    };
    // The --bogus row keeps exit code 2 on the full device, because a bad command line has nothing
    // for standard output and so no write there can fail.
    const Case cases[] = {
        {{"--version"}, nullptr, 0, ""},
        {{"-h"}, nullptr, 0, ""},
        {{"--version"}, "/dev/full", 1, "bandroll: cannot write to standard output (No space"},
        {{"--help"}, "/dev/full", 1, "bandroll: cannot write to standard output (No space"},
        {{"--bogus"}, "/dev/full", 2, "bandroll: unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args[0]) + " > " + (c.out_path ? c.out_path : "a file"));
        OPT_Parsed parsed = Parse(c.args);
        // Opening /dev/full succeeds and only writing fails. A short text first sits in the
        // stream's buffer, so OPT_SayAndExit has to flush before it can know of the failure.
        std::FILE* out = c.out_path != nullptr ? std::fopen(c.out_path, "w") : std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_NE(out, nullptr);
        ASSERT_NE(err, nullptr);
        EXPECT_EQ(OPT_SayAndExit(parsed, out, err), c.code);
        // Rewinding lets a stream be read more than once, and C requires such a repositioning
        // between writing and reading. At most 4096 bytes come back, so a longer help text would
        // fail the comparison below.
        auto read = [](std::FILE* file) {
            std::string text(4096, '\0');
            std::rewind(file);
            text.resize(std::fread(text.data(), 1, text.size(), file));
            return text;
        };
        EXPECT_EQ(read(err).rfind(c.err, 0), 0u) << read(err);
        // The stream on /dev/full is open for writing only, so only the temporary file is read.
        if (c.out_path == nullptr) {
            EXPECT_EQ(read(out), parsed.out);
        }
        std::fclose(out);
        std::fclose(err);
    }
}

struct Placement {
    int out_width;
    int out_height;
    OPT_Scale scale;
    SCALE_Rect rect;
};

TEST(FrameRect, EachScaleModePlacesTheFrameInsideTheOutput) {
    // For 1920 x 1080 the height limits fit: 1080 / 480 is 2.25, so the width is 1440 and x is
    // (1920 - 1440) / 2 = 240. Integer stops at 2x, 1280 x 960 at 320, 60. Fractions are cut: at
    // 320 x 200 the width 266.67 becomes 266. An output without width gives an empty rectangle.
    const Placement cases[] = {
        {640, 480, OPT_Scale::FIT, {0, 0, 640, 480}},
        {640, 480, OPT_Scale::INTEGER, {0, 0, 640, 480}},
        {1920, 1080, OPT_Scale::FIT, {240, 0, 1440, 1080}},
        {1920, 1080, OPT_Scale::INTEGER, {320, 60, 1280, 960}},
        {1920, 1080, OPT_Scale::STRETCH, {0, 0, 1920, 1080}},
        {1280, 1024, OPT_Scale::FIT, {0, 32, 1280, 960}},
        {1280, 1024, OPT_Scale::INTEGER, {0, 32, 1280, 960}},
        {2560, 1440, OPT_Scale::INTEGER, {320, 0, 1920, 1440}},
        {3840, 2160, OPT_Scale::INTEGER, {640, 120, 2560, 1920}},
        // Between 1x and 2x: integer shows the frame 1:1, centred, where fit scales it.
        {1024, 768, OPT_Scale::INTEGER, {192, 144, 640, 480}},
        {1024, 768, OPT_Scale::FIT, {0, 0, 1024, 768}},
        {1366, 768, OPT_Scale::INTEGER, {363, 144, 640, 480}},
        {1366, 768, OPT_Scale::FIT, {171, 0, 1024, 768}},
        // Smaller than the frame: integer has no whole multiple and fits instead.
        {320, 200, OPT_Scale::INTEGER, {27, 0, 266, 200}},
        {320, 200, OPT_Scale::FIT, {27, 0, 266, 200}},
        // Odd sizes centre with the spare pixel after the frame.
        {1281, 961, OPT_Scale::INTEGER, {0, 0, 1280, 960}},
        {1283, 963, OPT_Scale::INTEGER, {1, 1, 1280, 960}},
        {0, 480, OPT_Scale::FIT, {0, 0, 0, 0}},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(std::to_string(c.out_width) + "x" + std::to_string(c.out_height) + " " +
                     OPT_ScaleName(c.scale));
        SCALE_Rect rect = OPT_FrameRect(c.out_width, c.out_height, 640, 480, c.scale);
        EXPECT_EQ(rect.x, c.rect.x);
        EXPECT_EQ(rect.y, c.rect.y);
        EXPECT_EQ(rect.w, c.rect.w);
        EXPECT_EQ(rect.h, c.rect.h);
    }
}

}  // namespace
