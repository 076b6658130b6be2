// The start-up boxes' reasons and remedies, after the program's word.
#include "platform/desktop/startup_box.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The program's picture, read from the current folder; the caption of its start-up boxes.
constexpr const char* PICTURE_NAME = "image.raw";
constexpr const char* STARTUP_CAPTION = "ERROR";

// The latest line given to STARTBOX_Failed, kept for STARTBOX_Explain. While it is empty, NoWindow
// and NoScreen fall back to their general wording.
std::string last_failure;

// "reason." without a doubled full stop.
std::string Sentence(std::string text) {
    // Trailing newlines and spaces go first, so that the test below sees the last real character:
    // "no display.\n" keeps its one stop, "no display" gains one, and empty text stays empty.
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    if (!text.empty() && text.back() != '.') {
        text += '.';
    }
    return text;
}

// A missing picture outranks picture_why. With neither set, FindPicture met no trouble, so the
// text says only that loading failed.
std::string NoPicture(const STARTBOX_Facts& facts) {
    const std::string where = facts.folder.empty() ? "the current folder" : facts.folder;
    std::string why;
    if (facts.picture_missing) {
        why = std::string(PICTURE_NAME) + " was not found in " + where;
    } else if (!facts.picture_why.empty()) {
        why = std::string(PICTURE_NAME) + " in " + where + " cannot be read (" + facts.picture_why +
              ")";
    } else {
        why = std::string(PICTURE_NAME) + " in " + where + " could not be loaded";
    }
    return "No picture: " + Sentence(why) + "\nOpen a picture with " + facts.program +
           ", or drop one on its window.";
}

std::string NoWindow(const STARTBOX_Facts& facts) {
    const std::string why = facts.failure.empty() ? "none could be made" : facts.failure;
    return "No window: " + Sentence(why) + "\nStart " + facts.program +
           " on a desktop that lets it open a window.";
}

std::string NoScreen(const STARTBOX_Facts& facts) {
    const std::string why =
        facts.failure.empty() ? "the display could not be set up for drawing" : facts.failure;
    return "Nothing can be drawn: " + Sentence(why) + "\nStart " + facts.program +
           " on another display or desktop.";
}

struct Step {
    const char* word;
    std::string (*explain)(const STARTBOX_Facts&);
};
constexpr Step STEPS[] = {
    {"WIN_Init", NoWindow},
    {"DDRAW_Init", NoScreen},
    {"FFX_Init", NoPicture},
};

// Both word and caption must match exactly, so a step's word under another caption gives null. The
// result points into STEPS and stays valid.
const Step* StepOf(const std::string& text, const std::string& caption) {
    if (caption != STARTUP_CAPTION) {
        return nullptr;
    }
    for (const Step& step : STEPS) {
        if (text == step.word) {
            return &step;
        }
    }
    return nullptr;
}

// Looks at the picture as the program would read it, without reading it: a pipe is never
// opened, since nobody may ever write it.
void FindPicture(STARTBOX_Facts* facts) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    // On failure folder stays empty, and NoPicture says "the current folder" instead.
    if (!error) {
        const std::u8string name = folder.u8string();
        facts->folder.assign(name.begin(), name.end());
    }
    // Follows links, so a link to nothing counts as not found. That case is tested before error,
    // which may be set for it as well.
    const std::filesystem::file_status status = std::filesystem::status(PICTURE_NAME, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        facts->picture_missing = true;
        return;
    }
    if (error) {
        facts->picture_why = error.message();
        return;
    }
    if (status.type() == std::filesystem::file_type::directory) {
        facts->picture_why = "it is a folder";
        return;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        facts->picture_why = "it is not a file";
        return;
    }
    errno = 0;
    std::FILE* file = std::fopen(PICTURE_NAME, "rb");
    if (file == nullptr) {
        // EIO stands in where the C library left errno at zero, so that the reason never reads as
        // success.
        facts->picture_why = std::strerror(errno != 0 ? errno : EIO);
        return;
    }
    errno = 0;
    // One byte is enough to find a file that opens but cannot be read. An empty file also gives
    // EOF, but without ferror, so picture_why stays empty.
    if (std::fgetc(file) == EOF && std::ferror(file) != 0) {
        facts->picture_why = std::strerror(errno != 0 ? errno : EIO);
    }
    std::fclose(file);
}

}  // namespace

// Text that StepOf does not know comes back unchanged; "FFX_Init" under "ERROR" becomes that word,
// a blank line and NoPicture's two lines.
std::string STARTBOX_Text(const std::string& text, const std::string& caption,
                          const STARTBOX_Facts& facts) {
    const Step* step = StepOf(text, caption);
    if (step == nullptr) {
        return text;
    }
    return text + "\n\n" + step->explain(facts);
}

void STARTBOX_Failed(const std::string& line) {
    last_failure = line;
}

std::string STARTBOX_Explain(const char* text, const char* caption, const char* program) {
    STARTBOX_Facts facts;
    facts.program = program;
    facts.failure = last_failure;
    const Step* step = StepOf(text, caption);
    // Only the picture's step touches the file system; the other explanations need nothing beyond
    // failure and program.
    if (step != nullptr && step->explain == NoPicture) {
        FindPicture(&facts);
    }
    return STARTBOX_Text(text, caption, facts);
}
