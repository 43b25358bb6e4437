#pragma once
#include <string>

namespace kelvora::platform {

// Where the program's own files (Language/, Styles/, Template/) are.
struct ProgramFiles {
    // The directory holding them; the program's own directory when they are
    // found nowhere.
    std::string directory;
    // Found in the install prefix rather than beside the program: a system
    // install, whose settings and log belong in the user's own directories.
    bool installed = false;
};

// The install's data directory relative to its program directory
// ("../share/kelvora" in the usual layout).
const char* InstalledDataPath();

// Looks beside the program first (the build tree, or a copied folder), then
// in the data directory of the install prefix the program sits in
// ("<prefix>/bin" -> "<prefix>/share/kelvora"). An empty directory finds
// nothing.
ProgramFiles LocateProgramFiles(const std::string& programDirectory);

// The same for the running program (empty when its path cannot be read),
// worked out once.
const ProgramFiles& RunningProgramFiles();

}  // namespace kelvora::platform
