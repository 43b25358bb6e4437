#include "platform/program_files.h"

#include <filesystem>

#include "platform/files.h"
#include "platform/process.h"

// The install's data directory relative to its program directory; the build
// sets it from the install layout.
#ifndef KELVORA_DATA_DIR_FROM_BIN
#define KELVORA_DATA_DIR_FROM_BIN "../share/kelvora"
#endif

namespace kelvora::platform {
namespace {

// The language files are what the program cannot do without, so their folder
// marks the place.
constexpr const char* kMarker = "Language";

bool HoldsProgramFiles(const std::string& directory) {
    const std::string marker = (directory == "/" ? std::string() : directory) + "/" + kMarker;
    return IsDirectory(marker);
}

}  // namespace

const char* InstalledDataPath() { return KELVORA_DATA_DIR_FROM_BIN; }

ProgramFiles LocateProgramFiles(const std::string& programDirectory) {
    if (programDirectory.empty()) return {};
    if (HoldsProgramFiles(programDirectory)) return {programDirectory, false};
    const std::string shared =
        (std::filesystem::path(programDirectory) / InstalledDataPath()).lexically_normal().string();
    if (HoldsProgramFiles(shared)) return {shared, true};
    return {programDirectory, false};
}

const ProgramFiles& RunningProgramFiles() {
    static const ProgramFiles files =
        LocateProgramFiles(ProgramFilePath().empty() ? std::string() : ProgramDirectory());
    return files;
}

}  // namespace kelvora::platform
