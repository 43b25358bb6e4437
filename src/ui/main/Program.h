#pragma once
#include <functional>
#include <string>

class QWidget;

namespace kelvora {

// What a caller other than main() may set: the start-up benchmark runs the
// program on its own copy of the program files and lock, and ends it once the
// main window is shown.
struct ProgramSeams {
    std::string programDirectory;  // empty: where the running program's files are
    std::string instanceLockPath;  // empty: the user's lock
    // Called once the main window is shown, before its event loop runs.
    std::function<void(QWidget& window)> shown;
};

// The program: parses the command line (a bad option ends it with code 2
// before any window opens), starts the simulated logger for --demo, then
// runs the shell's start-up with the main window and its exit.
int RunProgram(int argc, char** argv, const ProgramSeams& seams = {});

}  // namespace kelvora
