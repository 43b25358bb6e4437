#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kelvora::win {

class MainWindow;

// What a caller other than WinMain may set: a test runs the program on its
// own copy of the program files and lock.
struct ProgramSeams {
    std::string programDirectory;  // empty: where the running program's files are
    std::string instanceLockPath;  // empty: the user's lock
    // Called once the main window is shown, before its message loop runs.
    std::function<void(MainWindow& window)> shown;
};

// The program: parses the command line (a bad option ends it with code 2
// before any window opens), starts the simulated logger for --demo, then
// runs the shell's start-up with the main window and its exit.
int RunProgram(const std::vector<std::string>& args, const ProgramSeams& seams = {});

// Makes the fonts in <programDirectory>/Fonts (*.ttf, *.ttc, *.otf) known to
// this process only: a shipped face for Chinese text where the system has none.
int LoadProgramFonts(const std::string& programDirectory);

// Sets up the common controls the pages use (once per process).
void InitControls();

}  // namespace kelvora::win
