// Where screenshots go: the chosen folder or the XDG pictures folder, and making it.
#include "platform/desktop/screenshot_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace {

constexpr std::string_view PICTURES_KEY = "XDG_PICTURES_DIR=";
constexpr std::string_view HOME_WORD = "$HOME";
constexpr const char* USER_DIRS = "user-dirs.dirs";
constexpr const char* PICTURES = "Pictures";

bool Set(const char* value) {
    return value != nullptr && value[0] != '\0';
}

// "/a/b/" and "/a/b" name the same folder; the shown paths join it with one '/'.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The value of one XDG_PICTURES_DIR line after its '=': a quoted "$HOME/..." or "/...".
// Empty when it is neither.
std::string ReadValue(std::string_view value, std::string_view home) {
    if (value.empty() || value.front() != '"') {
        return {};
    }
    std::string text;
    bool closed = false;
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            text += value[++i];
        } else if (value[i] == '"') {
            closed = true;
            break;
        } else {
            text += value[i];
        }
    }
    if (!closed) {
        return {};
    }
    if (text.compare(0, HOME_WORD.size(), HOME_WORD) == 0) {
        std::string_view rest = std::string_view(text).substr(HOME_WORD.size());
        if (home.empty() || (!rest.empty() && rest.front() != '/')) {
            return {};  // another variable ($HOMEDIR), or no home to put there
        }
        return WithoutTrailingSlash(std::string(home) + std::string(rest));
    }
    return text.front() == '/' ? WithoutTrailingSlash(text) : std::string();
}

// Where the system answers that a name is taken (error) which nothing can be found at, that
// name, on the way to folder, is a link to nothing (a drive not there): says so, and where it
// points when that can be read. Empty otherwise.
std::string BrokenLink(const std::string& folder, std::error_code error) {
    namespace fs = std::filesystem;
    if (error != std::errc::file_exists) {
        return "";
    }
    std::error_code ignored;
    fs::path broken;
    for (fs::path at = folder; !at.empty() && at != at.parent_path() &&
                               fs::status(at, ignored).type() == fs::file_type::not_found;
         at = at.parent_path()) {
        broken = at;
    }
    if (broken.empty()) {
        return "";
    }
    const std::string target = fs::read_symlink(broken, ignored).string();
    return (broken == fs::path(folder) ? std::string() : broken.string() + " is ") +
           (target.empty() ? std::string("a link to a folder that is not there")
                           : "a link to " + target + ", which is not there");
}

}  // namespace

std::string SHOT_PicturesEntry(std::string_view user_dirs, std::string_view home) {
    std::string found;
    while (!user_dirs.empty()) {
        std::size_t end = user_dirs.find('\n');
        std::string_view line = user_dirs.substr(0, end);
        user_dirs = end == std::string_view::npos ? std::string_view{} : user_dirs.substr(end + 1);
        std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string_view::npos) {
            continue;
        }
        line = line.substr(start);
        if (line.compare(0, PICTURES_KEY.size(), PICTURES_KEY) != 0) {
            continue;
        }
        std::string value = ReadValue(line.substr(PICTURES_KEY.size()), home);
        if (!value.empty()) {
            found = value;
        }
    }
    return found;
}

bool SHOT_Chosen(const char* chosen, std::string* folder) {
    if (!Set(chosen)) {
        return false;
    }
    *folder = WithoutTrailingSlash(chosen);
    return true;
}

bool SHOT_Folder(const SHOT_Places& places, std::string* folder, std::string* why) {
    if (SHOT_Chosen(places.chosen, folder)) {
        return true;
    }
    if (!Set(places.home)) {
        *why = std::string("Screenshot not saved: no home folder to save in (set ") +
               SHOT_FOLDER_VARIABLE + ")";
        return false;
    }
    const std::string home = WithoutTrailingSlash(places.home);
    // A relative XDG_CONFIG_HOME is no value at all, as the base directory rules say.
    const std::string config = Set(places.config_home) && places.config_home[0] == '/'
                                   ? std::string(places.config_home)
                                   : home + "/.config";
    std::ifstream in(config + "/" + USER_DIRS);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string entry = SHOT_PicturesEntry(text, home);
    *folder = entry.empty() ? home + "/" + PICTURES : entry;
    return true;
}

bool SHOT_MakeFolder(const std::string& folder, std::string* why) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) {
        return true;
    }
    if (!error) {
        error = std::make_error_code(std::errc::not_a_directory);
    }
    std::string reason = BrokenLink(folder, error);
    if (reason.empty()) {
        reason = error.message();
    }
    *why = "Screenshot not saved: cannot make the folder " + folder + " (" + reason + ")";
    return false;
}
