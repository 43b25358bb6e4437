/*
 * Turns the program's argument list into a CommandLine. A first pass looks for --help, -h or
 * --version anywhere in the list. A second pass walks the arguments in order, accepting --demo and
 * a single --logger, given as a separate word or as --logger=VALUE, whose HOST[:PORT] goes through
 * ParseLoggerAddress. Each refusal becomes Action::Error with one line that quotes the bad value,
 * shortened to a 64-character prefix.
 */
#include "app/CommandLine.h"

#include <algorithm>
#include <cstdint>

#include "platform/codepage.h"
#include "platform/socket.h"

namespace kelvora {

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number of at most `maxDigits` digits, no sign, no spaces.
bool ParseNumber(const std::string& s, size_t maxDigits, long& value) {
    // The digit limit keeps std::stol in range: five digits are at most 99999, so "123456" is
    // refused before conversion, and 99999 then fails the 1-65535 check in ParseLoggerAddress.
    if (!AllDigits(s) || s.size() > maxDigits) return false;
    value = std::stol(s);
    return true;
}

// The connection's own reading of an address (four decimal parts 0-255, no
// leading zeros), less the two that can never be a logger: the broadcast
// address and 0.0.0.0.
bool ParseIpv4(const std::string& text) {
    uint32_t address = 0;
    if (!platform::ParseIpv4(text.c_str(), &address)) return false;
    return address != 0 && address != 0xFFFFFFFFu;
}

// A bad value as the error line shows it: quoted, at most 64 characters.
std::string Quoted(const std::string& value) {
    constexpr size_t kShown = 64;
    const std::string shown = platform::CodePointPrefix(value, kShown);
    // The "..." is added only when the prefix is shorter in bytes than the whole value, so a value
    // of 64 characters or fewer is shown without it.
    return "'" + shown + "'" + (shown.size() < value.size() ? "..." : "");
}

}  // namespace

bool ParseLoggerAddress(const std::string& text, std::string& host, int& port) {
    std::string h = text;
    long p = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        h = text.substr(0, colon);
        if (!ParseNumber(text.substr(colon + 1), 5, p) || p < 1 || p > 65535) return false;
    }
    if (h == "localhost") h = "127.0.0.1";
    if (!ParseIpv4(h)) return false;
    // The outputs are written only after every check has passed, so a refused text leaves host and
    // port as they were.
    host = h;
    port = static_cast<int>(p);
    return true;
}

std::string UsageText() {
    return "Usage: kelvora [--logger HOST[:PORT] | --demo]\n"
           "Configures a Harvo data logger over its network connection.\n"
           "\n"
           "  --logger HOST[:PORT]  connect to the logger at this IPv4 address first\n"
           "                        (default 192.168.1.200:1234)\n"
           "  --demo                start a simulated logger on this machine and connect to it\n"
           "  --help                show this help and exit\n"
           "  --version             show the version and exit\n";
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine result;
    // Each failure returns a copy of the result with the message set, which ends parsing at the
    // first bad argument.
    auto fail = [&result](std::string message) {
        result.action = CommandLine::Action::Error;
        result.error = std::move(message);
        return result;
    };
    // Because these scans run before the option loop, "kelvora --bogus --help" shows help instead
    // of an unknown-option error.
    if (std::find(args.begin(), args.end(), "--help") != args.end() ||
        std::find(args.begin(), args.end(), "-h") != args.end()) {
        result.action = CommandLine::Action::Help;
        return result;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        result.action = CommandLine::Action::Version;
        return result;
    }
    bool haveLogger = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--demo") {
            result.demo = true;
        } else if (arg == "--logger" || arg.rfind("--logger=", 0) == 0) {
            std::string value;
            if (arg == "--logger") {
                if (i + 1 >= args.size()) return fail("kelvora: --logger needs an address HOST[:PORT]");
                // The next word is taken whatever it is, so in "--logger --demo" the word "--demo"
                // is read as an address and refused.
                value = args[++i];
            } else {
                // Nine is the length of "--logger=", so "--logger=" on its own gives an empty
                // value, which ParseLoggerAddress refuses.
                value = arg.substr(9);
            }
            // The value is taken before this check so that the message quotes the second address
            // given.
            if (haveLogger) return fail("kelvora: --logger given twice (" + Quoted(value) + ")");
            if (!ParseLoggerAddress(value, result.loggerHost, result.loggerPort))
                return fail("kelvora: bad logger address " + Quoted(value) +
                            " (expected an IPv4 address HOST or HOST:PORT, port 1-65535)");
            haveLogger = true;
        } else {
            return fail("kelvora: unknown option " + Quoted(arg) + " (see kelvora --help)");
        }
    }
    // The clash is checked after the loop, so it is refused in either order; --demo may be
    // repeated without error.
    if (result.demo && haveLogger)
        return fail("kelvora: --demo and --logger '" + result.loggerHost + "' cannot be combined");
    return result;
}

}  // namespace kelvora
