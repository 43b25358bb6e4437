#pragma once
#include <string>
#include <vector>

namespace kelvora {

// The program's command line:
//   kelvora [--logger HOST[:PORT] | --demo] [--help] [--version]
struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    bool demo = false;
    std::string loggerHost;  // empty: the session's default address
    int loggerPort = 0;      // 0: the session's default port
    std::string error;       // one line naming the bad value, for Action::Error
};

// Parses the arguments after the program name. --help and --version win over
// everything else; the first bad option or value ends parsing with an error.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// Parses HOST[:PORT]: HOST a dotted IPv4 address of four decimal parts 0-255
// without leading zeros, neither 0.0.0.0 nor 255.255.255.255 (or "localhost"),
// PORT 1-65535. False for anything else.
bool ParseLoggerAddress(const std::string& text, std::string& host, int& port);

std::string UsageText();

}  // namespace kelvora
