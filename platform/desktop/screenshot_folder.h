// Where screenshots go: the folder the user chose, else their pictures folder, made if missing.
#pragma once

#include <string>
#include <string_view>

// What the choice is made from, as the backend reads it from its environment; null or empty
// where unset.
struct SHOT_Places {
    const char* chosen;       // BANDROLL_SCREENSHOT_DIR: used as given when set
    const char* config_home;  // XDG_CONFIG_HOME: where user-dirs.dirs is (else ~/.config)
    const char* home;         // the user's home folder
};

// The environment variable that chooses another folder for screenshots.
inline constexpr const char* SHOT_FOLDER_VARIABLE = "BANDROLL_SCREENSHOT_DIR";

// The folder the user chose for screenshots (chosen: BANDROLL_SCREENSHOT_DIR's value), which
// comes before any pictures folder: true with *folder when set. A backend whose platform names
// the pictures folder itself asks it only when this is false.
bool SHOT_Chosen(const char* chosen, std::string* folder);

// The pictures folder XDG_PICTURES_DIR names in the text of a user-dirs.dirs file, read as
// its writer means it (not run as a shell would): "$HOME/..." or an absolute "/..." in
// double quotes, backslash escapes, the last such line winning; other forms are ignored.
// Empty when no line names one.
std::string SHOT_PicturesEntry(std::string_view user_dirs, std::string_view home);

// The folder for screenshots: places.chosen when set; else the user's pictures folder
// (XDG_PICTURES_DIR of user-dirs.dirs, else ~/Pictures). False with *why (a line for the
// user) when there is neither a choice nor a home. Reads user-dirs.dirs; touches nothing.
// Called for each F12.
bool SHOT_Folder(const SHOT_Places& places, std::string* folder, std::string* why);

// Makes folder and its missing parents. False with *why (a line for the user, the system's
// reason, or the link to nothing that stands in its way) when it cannot be had as a folder.
bool SHOT_MakeFolder(const std::string& folder, std::string* why);
