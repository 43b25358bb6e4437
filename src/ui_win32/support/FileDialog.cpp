/*
 * Fills an OPENFILENAMEW from a FileDialogChoice, which gives the title, suggested name, one
 * filter pair and a default extension taken from the pattern. It then runs the system open or save
 * dialog. The chosen path comes back as UTF-8 with forward slashes, or as an empty string on
 * cancel or error.
 */
#include "ui_win32/support/FileDialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

#include "ui_win32/support/Text.h"

namespace kelvora::win {

namespace {

std::string Ask(HWND owner, const FileDialogChoice& choice, bool save) {
    // This buffer both seeds the dialog with the suggested name and receives the chosen path.
    std::vector<wchar_t> path(4096, L'\0');
    const std::wstring suggested = Wide(choice.suggestedName);
    // At most 4095 characters are copied, so the last one stays the terminator; a longer name is
    // cut.
    std::copy_n(suggested.begin(), std::min(suggested.size(), path.size() - 1), path.begin());
    // "Name (*.ext)\0*.ext\0\0"
    std::wstring filter = Wide(choice.filterName + " (" + choice.pattern + ")");
    filter.push_back(L'\0');
    filter += Wide(choice.pattern);
    filter.push_back(L'\0');
    // Embedded nulls are kept in the wstring, so c_str() gives the name/pattern pair and the
    // double-null end the dialog needs.
    filter.push_back(L'\0');
    const std::wstring title = Wide(choice.title);
    std::wstring extension = Wide(choice.pattern);
    // "*.json" becomes "json", which the dialog appends when the user types no extension. A
    // pattern without "*." is used whole.
    if (extension.rfind(L"*.", 0) == 0) extension.erase(0, 2);
    OPENFILENAMEW ask{};
    ask.lStructSize = sizeof ask;
    ask.hwndOwner = owner;
    ask.lpstrFilter = filter.c_str();
    ask.lpstrFile = path.data();
    ask.nMaxFile = static_cast<DWORD>(path.size());
    ask.lpstrTitle = title.c_str();
    ask.lpstrDefExt = extension.c_str();
    // OFN_NOCHANGEDIR keeps the process's current directory as it was.
    ask.Flags = OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
                (save ? OFN_OVERWRITEPROMPT : static_cast<DWORD>(OFN_FILEMUSTEXIST));
    if (!(save ? GetSaveFileNameW(&ask) : GetOpenFileNameW(&ask))) return {};
    std::string chosen = Narrow(path.data());
    // "C:\a\b.json" becomes "C:/a/b.json".
    std::replace(chosen.begin(), chosen.end(), '\\', '/');
    return chosen;
}

}  // namespace

std::string AskForOpenPath(HWND owner, const FileDialogChoice& choice) { return Ask(owner, choice, false); }
std::string AskForSavePath(HWND owner, const FileDialogChoice& choice) { return Ask(owner, choice, true); }

}  // namespace kelvora::win
