// kelvora.exe: the program's entry for Windows.
#include <string>
#include <vector>

#include "ui_win32/main/Program.h"
#include "ui_win32/support/Text.h"
#include "ui_win32/support/Win32.h"

// Splits the process's command line into arguments, drops the program's own name, converts each
// remaining argument to a narrow string and returns the exit code of running the program with
// them.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(kelvora::win::Narrow(std::wstring(arguments[i])));
    LocalFree(arguments);
    return kelvora::win::RunProgram(args);
}
