// The start-up boxes a person sees: the program names the step that failed in one word; a box
// shown from a menu or a file manager, where nobody reads standard error, also says why and
// what to do.
#pragma once

#include <string>

// What a start-up box can say besides the program's word, as the backend found it.
struct STARTBOX_Facts {
    std::string program;           // the name the user knows it by: "bandroll", "bandroll.exe"
    std::string folder;            // where the program looked for its picture (the current folder)
    bool picture_missing = false;  // no picture file there
    std::string picture_why;       // else the system's reason it cannot be read; empty when it can
    std::string failure;           // the backend's last failure line, empty when it said none
};

// The text to show for a box the program asks for with text and caption. A start-up step that
// failed (caption "ERROR", text "WIN_Init", "DDRAW_Init" or "FFX_Init") keeps its word as the
// first line, then gets a blank line, the reason and the remedy; any other box's text is given
// back as it is. Pure.
std::string STARTBOX_Text(const std::string& text, const std::string& caption,
                          const STARTBOX_Facts& facts);

// Called by a backend whenever it says on standard error why something failed: the last such
// line is the reason a later WIN_Init or DDRAW_Init box gives.
void STARTBOX_Failed(const std::string& line);

// STARTBOX_Text on the facts as they are now: the last failure line, and for FFX_Init the
// program's picture looked for again in the current folder (never changed). Called by the
// backend's MessageBoxA for the text it shows in a box; what it writes on standard error
// instead stays the program's own text, after the reason the program already wrote there.
std::string STARTBOX_Explain(const char* text, const char* caption, const char* program);
