// Tests of the effect: loading image.raw, the band roll and the per-frame cycle.
#include "effect/effect.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <vector>

namespace {

// Width and height are fixed at 640 by 480, 307200 pixels. The raw file spends 3 bytes on a pixel,
// 921600 in all, the figure in the messages expected below; a frame spends 4 bytes, 1228800 in
// all.
constexpr int WIDTH = 640;
constexpr int PIXELS = 640 * 480;
constexpr std::size_t FILE_BYTES = std::size_t{PIXELS} * 3;
constexpr std::size_t FRAME_BYTES = std::size_t{PIXELS} * 4;
// A loaded pixel has a zero top byte, so this word cannot be mistaken for one, not even for white
// at 0x00FFFFFF.
constexpr std::uint32_t MISSING = 0xFFFFFFFF;

// While set, nothrow array allocations fail, as when memory has run out.
bool FailNothrowArrayNew = false;

}  // namespace

// The effect allocates only through nothrow array new; replacing it here lets a test stage
// its failure. Otherwise it allocates as usual, so new and delete still pair up under ASan.
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (FailNothrowArrayNew) {
        return nullptr;
    }
    try {
        // Forwards to the throwing form, so the memory comes from the same allocator that the
        // ordinary delete[] frees to. The function is noexcept: a bad_alloc that left it would end
        // the program, hence the catch.
        return ::operator new[](size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

namespace {

// Distinct 24-bit pixel values (odd multiplier, so a bijection), so any misplaced pixel shows.
std::vector<std::uint32_t> Picture() {
    std::vector<std::uint32_t> words(PIXELS);
    for (int i = 0; i < PIXELS; ++i) {
        // The cast comes first so that the product wraps as unsigned arithmetic instead of
        // overflowing an int. Pixel 0 becomes 0 and pixel 1 becomes 0x3779B1. The mask leaves the
        // top byte zero, as in a loaded frame.
        words[i] = (std::uint32_t(i) * 2654435761u) & 0xFFFFFFu;
    }
    return words;
}

// The inverse of loading: red, green, blue from the high byte down, so 0x123456 gives 12 34 56.
// The top byte is dropped.
std::vector<std::uint8_t> RawBytes(const std::vector<std::uint32_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t w : words) {
        bytes.push_back(std::uint8_t(w >> 16));
        bytes.push_back(std::uint8_t(w >> 8));
        bytes.push_back(std::uint8_t(w));
    }
    return bytes;
}

// The relative name lands in the current directory, which the fixture has made the test's own, and
// truncation replaces the file of an earlier case. A failed ASSERT here leaves this helper but
// does not stop the calling test.
void WriteImage(const std::vector<std::uint8_t>& bytes) {
    std::ofstream file("image.raw", std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    ASSERT_TRUE(file.good());
}

// Copying the bytes avoids reading a byte buffer through a word pointer. The words come out in the
// host's byte order, and the frame must hold at least FRAME_BYTES.
std::vector<std::uint32_t> Words(const std::vector<std::uint8_t>& frame) {
    std::vector<std::uint32_t> words(PIXELS);
    std::memcpy(words.data(), frame.data(), FRAME_BYTES);
    return words;
}

std::uint32_t At(const std::vector<std::uint32_t>& words, int row, int col) {
    return words[row * WIDTH + col];
}

// The roll as its rule: inside the rectangle new[r][c] = old[(r + offset) mod h][c] with offset
// the count taken mod h into 0..h-1; outside it nothing changes.
std::vector<std::uint32_t> Rolled(const std::vector<std::uint32_t>& old, int left, int top,
                                  int right, int bottom, long long count) {
    // Rows are read from old and written to the copy, so a row already replaced is not read again
    // when the roll wraps.
    std::vector<std::uint32_t> result = old;
    const int w = right - left;
    const int h = bottom - top;
    // An empty or inverted rectangle changes nothing; leaving here also keeps h from being a zero
    // divisor below.
    if (w <= 0 || h <= 0) {
        return result;
    }
    // In C++ the remainder takes the sign of count, so h is added before the second mod. With h =
    // 247, a count of -9 gives -9, then 238: the top row takes old row 238 of the rectangle.
    const long long offset = (count % h + h) % h;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            result[(top + r) * WIDTH + left + c] = old[(top + (r + offset) % h) * WIDTH + left + c];
        }
    }
    return result;
}

// The count is the whole roll measured from the unrolled picture, not a step from the previous
// frame.
std::vector<std::uint32_t> BandRolled(const std::vector<std::uint32_t>& old, long long count) {
    return Rolled(old, FFX_BAND_LEFT, FFX_BAND_TOP, FFX_BAND_RIGHT, FFX_BAND_BOTTOM, count);
}

// Names the first differing pixel rather than dumping two whole frames.
testing::AssertionResult SameFrame(const std::vector<std::uint32_t>& actual,
                                   const std::vector<std::uint32_t>& expected) {
    int differing = 0;
    int first = -1;
    for (int i = 0; i < PIXELS; ++i) {
        if (actual[i] != expected[i]) {
            // Keeps the index of the first difference; it stays -1 when there is none, and the
            // success return below comes before it is used as an index.
            first = first < 0 ? i : first;
            ++differing;
        }
    }
    if (differing == 0) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << differing << " pixels differ, first at row " << first / WIDTH << " column "
           << first % WIDTH << ": 0x" << std::hex << actual[first] << " instead of 0x"
           << expected[first];
}

// FFX_Init reads from the current directory, so each test runs in a fresh one of its own.
class EffectTest : public testing::Test {
  protected:
    // The current directory belongs to the whole process, so the old one is kept for TearDown to
    // return to. mkdtemp writes the generated name over the X's, which is why it gets a mutable
    // string.
    void SetUp() override {
        home_ = std::filesystem::current_path();
        std::string dir = (std::filesystem::temp_directory_path() / "effect_tests_XXXXXX");
        ASSERT_NE(mkdtemp(dir.data()), nullptr);
        dir_ = dir;
        std::filesystem::current_path(dir_);
    }
    // The flag is cleared first because a failed assertion may have left a test early with it set,
    // which would spoil the next one. The directory is left before it is removed. FFX_Shutdown
    // also runs here after a failed FFX_Init or an earlier shutdown, so it has to accept having
    // nothing loaded.
    void TearDown() override {
        FailNothrowArrayNew = false;
        FFX_Shutdown();
        std::filesystem::current_path(home_);
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path home_;
    std::filesystem::path dir_;
    std::vector<std::uint8_t> frame_ = std::vector<std::uint8_t>(FRAME_BYTES);
};

TEST_F(EffectTest, PacksRedGreenBlueIntoLittleEndianWords) {
    std::vector<std::uint8_t> bytes = RawBytes(Picture());
    // Three different bytes, so a swapped channel shows. The word is checked first, then its
    // layout in memory, lowest byte first.
    bytes[0] = 0x12;
    bytes[1] = 0x34;
    bytes[2] = 0x56;
    WriteImage(bytes);
    ASSERT_EQ(FFX_Init(frame_.data()), 1);
    EXPECT_EQ(Words(frame_)[0], 0x00123456u);
    const std::uint8_t inMemory[] = {0x56, 0x34, 0x12, 0x00};
    EXPECT_EQ(std::memcmp(frame_.data(), inMemory, 4), 0);
}

TEST_F(EffectTest, LoadsWhatTheFileHoldsAndMissingPixelsAsAllOnes) {
    const std::vector<std::uint32_t> picture = Picture();
    const struct {
        const char* name;
        std::size_t size;
        const char* note;  // on standard error
    } cases[] = {
        {"whole file", FILE_BYTES, ""},
        {"one byte short", FILE_BYTES - 1,
         "image.raw: 921599 of 921600 bytes read, the rest of the picture is white\n"},
        {"empty", 0, "image.raw: 0 of 921600 bytes read, the rest of the picture is white\n"},
        {"cut inside a pixel", 1000,
         "image.raw: 1000 of 921600 bytes read, the rest of the picture is white\n"},
        {"extra bytes", FILE_BYTES + 100, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = RawBytes(picture);
        // Cuts the picture short or pads it with 0xAB; the padding must not reach the frame.
        bytes.resize(c.size, 0xAB);
        WriteImage(bytes);
        testing::internal::CaptureStderr();
        ASSERT_EQ(FFX_Init(frame_.data()), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.note);
        std::vector<std::uint32_t> expected = picture;
        for (int i = 0; i < PIXELS; ++i) {
            // Pixel i needs bytes 3i to 3i + 2, and one that is partly there counts as missing.
            // With 1000 bytes, pixel 332 ends at byte 998 and is kept, while pixel 333 would need
            // 1002 bytes and is expected as MISSING.
            if (std::size_t(i) * 3 + 3 > c.size) {
                expected[i] = MISSING;
            }
        }
        EXPECT_TRUE(SameFrame(Words(frame_), expected));
        FFX_Shutdown();
    }
}

TEST_F(EffectTest, FailureSaysWhichFileAndWhyOnOneLine) {
    const struct {
        const char* name;
        void (*arrange)();
        const char* line;
    } cases[] = {
        {"no image.raw", [] {}, "image.raw: No such file or directory\n"},
        {"a directory", [] { std::filesystem::create_directory("image.raw"); },
         "image.raw: Is a directory\n"},
        {"a dangling link", [] { std::filesystem::create_symlink("gone.raw", "image.raw"); },
         "image.raw: No such file or directory\n"},
        // Reading a process's memory at address 0, never mapped, is an I/O error.
        {"a read error", [] { std::filesystem::create_symlink("/proc/self/mem", "image.raw"); },
         "image.raw: Input/output error\n"},
        {"no memory for the picture",
         [] {
             // The file has to be complete before allocations fail, so that the error comes from
             // the memory and not from opening or reading.
             WriteImage(RawBytes(Picture()));
             FailNothrowArrayNew = true;
         },
         "image.raw: Cannot allocate memory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        testing::internal::CaptureStderr();
        EXPECT_EQ(FFX_Init(frame_.data()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        FailNothrowArrayNew = false;
        // Removes a link itself rather than what it points to, removes the empty directory too,
        // and does not throw when the case created nothing.
        std::filesystem::remove("image.raw");
    }
    // Failures leave nothing allocated (LeakSanitizer checks) and allow a later load.
    WriteImage(RawBytes(Picture()));
    EXPECT_EQ(FFX_Init(frame_.data()), 1);
}

TEST(ScrollRect, RollsRowsUpWithWrapAndTouchesNothingElse) {
    const std::vector<std::uint32_t> picture = Picture();
    // The band is 247 rows high, so 0, 247 and 494 leave it as it was, 500 rolls by 6 and INT_MAX
    // by 192. Right and bottom are exclusive: the rectangle from row 5 to 6 has one row and cannot
    // change. The last two cases have no width and a negative height.
    const int L = FFX_BAND_LEFT, T = FFX_BAND_TOP, R = FFX_BAND_RIGHT, B = FFX_BAND_BOTTOM;
    const struct {
        int left, top, right, bottom, count;
    } cases[] = {
        {L, T, R, B, 0},       {L, T, R, B, 1},         {L, T, R, B, 9},
        {L, T, R, B, 246},     {L, T, R, B, 247},       {L, T, R, B, 494},
        {L, T, R, B, 500},     {L, T, R, B, INT_MAX},   {L, T, R, B, INT_MAX - 1},
        {L, T, R, B, -1},      {L, T, R, B, -9},        {L, T, R, B, INT_MIN},
        {0, 0, 640, 480, 479}, {600, 470, 640, 480, 3}, {10, 5, 20, 6, 7},
        {L, T, L, B, 9},       {L, B, R, T, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rect " << c.left << "," << c.top << "-" << c.right
                                        << "," << c.bottom << " count " << c.count);
        std::vector<std::uint32_t> frame = picture;
        FFX_ScrollRect(frame.data(), c.left, c.top, c.right, c.bottom, c.count);
        EXPECT_TRUE(SameFrame(frame, Rolled(picture, c.left, c.top, c.right, c.bottom, c.count)));
    }
}

TEST_F(EffectTest, ShowsThePictureAfterInitAndRollsOneRowMorePerFrame) {
    const std::vector<std::uint32_t> picture = Picture();
    WriteImage(RawBytes(picture));
    ASSERT_EQ(FFX_Init(frame_.data()), 1);
    EXPECT_TRUE(SameFrame(Words(frame_), picture)) << "right after FFX_Init";

    FFX_Update(frame_.data(), 0.0f);
    const std::vector<std::uint32_t> first = Words(frame_);
    EXPECT_TRUE(SameFrame(first, BandRolled(picture, 9))) << "first frame";
    // Fixed positions that do not depend on Rolled: nine rows up, row 168 shows 177 and 405 shows
    // 414, the band's last row, so 406 wraps to 168. Columns 39 and 600 lie just outside the band.
    EXPECT_EQ(At(first, 168, 40), At(picture, 177, 40));
    EXPECT_EQ(At(first, 405, 599), At(picture, 414, 599));
    EXPECT_EQ(At(first, 406, 40), At(picture, 168, 40));
    EXPECT_EQ(At(first, 168, 39), At(picture, 168, 39));
    EXPECT_EQ(At(first, 168, 600), At(picture, 168, 600));

    // Every frame of a whole cycle is what a restore then FFX_ScrollRect gives, byte for byte,
    // whatever the frame held before: once it is scribbled over, above, beside and below the
    // band as well as inside it.
    for (int counter = 10; counter <= 247; ++counter) {
        if (counter == 100) {
            for (std::size_t i = 0; i < frame_.size(); ++i) {
                frame_[i] = static_cast<std::uint8_t>(i * 31 + 7);
            }
        }
        FFX_Update(frame_.data(), 0.0f);
        // Starts from the untouched picture with the full counter, so an error cannot build up
        // unseen from frame to frame.
        std::vector<std::uint32_t> expected = picture;
        FFX_ScrollRect(expected.data(), FFX_BAND_LEFT, FFX_BAND_TOP, FFX_BAND_RIGHT,
                       FFX_BAND_BOTTOM, counter);
        ASSERT_TRUE(SameFrame(Words(frame_), expected)) << "counter " << counter;
    }
    EXPECT_TRUE(SameFrame(Words(frame_), picture)) << "counter 247";
    FFX_Update(frame_.data(), 0.0f);
    // 248 mod 247 is 1: the cycle continues without a jump.
    EXPECT_TRUE(SameFrame(Words(frame_), BandRolled(picture, 1))) << "counter 248";
}

// The frame's update allocates nothing, so running out of memory cannot cost it the roll;
// FFX_ScrollRect, which needs scratch, skips only its roll then.
TEST_F(EffectTest, UpdateRollsWithoutMemoryAndScrollRectSkipsOnlyItsRoll) {
    const std::vector<std::uint32_t> picture = Picture();
    WriteImage(RawBytes(picture));
    ASSERT_EQ(FFX_Init(frame_.data()), 1);
    FFX_Update(frame_.data(), 0.0f);

    FailNothrowArrayNew = true;
    FFX_Update(frame_.data(), 0.0f);
    EXPECT_TRUE(SameFrame(Words(frame_), BandRolled(picture, 10))) << "rolled all the same";
    std::vector<std::uint32_t> unrolled = picture;
    FFX_ScrollRect(unrolled.data(), FFX_BAND_LEFT, FFX_BAND_TOP, FFX_BAND_RIGHT, FFX_BAND_BOTTOM,
                   9);
    FailNothrowArrayNew = false;
    EXPECT_TRUE(SameFrame(unrolled, picture)) << "FFX_ScrollRect without scratch";

    // Eleven follows ten, so the frame drawn without memory counted once and the direct
    // FFX_ScrollRect call did not advance the count.
    FFX_Update(frame_.data(), 0.0f);
    EXPECT_TRUE(SameFrame(Words(frame_), BandRolled(picture, 11))) << "the count ran on";
}

TEST(ScrollCounter, StepsByOneAndRunsOnSeamlesslyPastTheLargestInt) {
    const int band = FFX_BAND_BOTTOM - FFX_BAND_TOP;
    // The counter is not wrapped at the band's height: 247 goes on to 248, and the roll takes the
    // remainder.
    for (int counter : {8, 246, 247, INT_MAX - 1}) {
        EXPECT_EQ(FFX_NextScrollCounter(counter), counter + 1);
    }
    const int next = FFX_NextScrollCounter(INT_MAX);
    EXPECT_GT(next, 0);
    EXPECT_LT(next, INT_MAX - band) << "room to run on for a long while";
    // Adding one to INT_MAX would overflow, so the counter must drop to a smaller value with the
    // matching remainder: INT_MAX mod 247 is 192, so the next one must leave 193.
    EXPECT_EQ(next % band, (INT_MAX % band + 1) % band) << "the roll goes on one row further";
}

}  // namespace
