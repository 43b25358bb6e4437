#pragma once

namespace kelvora {

// The program: parses the command line (a bad option ends it with code 2
// before any window opens), starts the simulated logger for --demo, then
// runs the shell's start-up with the main window and its exit.
int RunProgram(int argc, char** argv);

}  // namespace kelvora
