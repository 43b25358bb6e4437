#pragma once
#include <string>

#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// What the platform's file dialog offers: its title, the name it suggests,
// and one kind of file ("JSON", "*.json").
struct FileDialogChoice {
    std::string title;
    std::string suggestedName;  // empty: none
    std::string filterName;
    std::string pattern;
};

// The platform's open or save dialog; the chosen path with '/' between its
// parts, "" when cancelled. Saving asks before replacing a file.
std::string AskForOpenPath(HWND owner, const FileDialogChoice& choice);
std::string AskForSavePath(HWND owner, const FileDialogChoice& choice);

}  // namespace kelvora::win
