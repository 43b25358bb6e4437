/*
 * Turns the program's argument list into a CommandLine: help, version, an error message, or a run
 * with an optional demo flag and logger address. ParseCommandLine scans the arguments once and
 * hands each --logger value to ParseLoggerAddress. That function splits off an optional port and
 * checks the host as a dotted IPv4 address through ParseIpv4 and ParseNumber. UsageText is the
 * matching help text.
 */
#include "pages/main/CommandLine.h"

#include <algorithm>

namespace kelvora {

namespace {

bool AllDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal number of at most `maxDigits` digits, no sign, no spaces.
bool ParseNumber(const std::string& s, size_t maxDigits, long& value) {
    // The digit limit is checked before std::stol, so the conversion can neither overflow nor
    // throw: five digits top out at 99999, which the caller still rejects above 65535. Leading
    // zeros pass, so "010" reads as 10.
    if (!AllDigits(s) || s.size() > maxDigits) return false;
    value = std::stol(s);
    return true;
}

bool ParseIpv4(const std::string& text) {
    size_t start = 0;
    for (int part = 0; part < 4; ++part) {
        const size_t dot = text.find('.', start);
        // The first three fields must end at a dot and the fourth must not. "1.2.3" fails on its
        // third field for want of a dot, and "1.2.3.4.5" fails on its fourth because a dot follows
        // it. Empty fields such as "1..2.3" fail in AllDigits.
        if ((part < 3) != (dot != std::string::npos)) return false;
        const std::string field = text.substr(start, part < 3 ? dot - start : std::string::npos);
        long value = 0;
        if (!ParseNumber(field, 3, value) || value > 255) return false;
        start = dot + 1;
    }
    return true;
}

}  // namespace

bool ParseLoggerAddress(const std::string& text, std::string& host, int& port) {
    std::string h = text;
    long p = 0;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        h = text.substr(0, colon);
        // Without a colon p stays 0, so a bare host comes back with port 0.
        if (!ParseNumber(text.substr(colon + 1), 5, p) || p < 1 || p > 65535) return false;
    }
    // Only the exact lowercase word is mapped; anything else must already be a dotted address.
    if (h == "localhost") h = "127.0.0.1";
    if (!ParseIpv4(h)) return false;
    // Host and port are written only after every check passes, so a failed parse leaves the
    // caller's values untouched.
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
    auto fail = [&result](std::string message) {
        result.action = CommandLine::Action::Error;
        result.error = std::move(message);
        return result;
    };
    // Help and version are looked for anywhere before any other check, so "--bogus --help" gives
    // Help rather than an error. Help wins over version.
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
                value = args[++i];
            } else {
                value = arg.substr(9);
            }
            // The duplicate check comes after the value is read, so the message quotes the second
            // address. A repeated --demo is accepted.
            if (haveLogger) return fail("kelvora: --logger given twice ('" + value + "')");
            if (!ParseLoggerAddress(value, result.loggerHost, result.loggerPort))
                return fail("kelvora: bad logger address '" + value +
                            "' (expected an IPv4 address HOST or HOST:PORT, port 1-65535)");
            haveLogger = true;
        } else {
            return fail("kelvora: unknown option '" + arg + "' (see kelvora --help)");
        }
    }
    // The conflict is checked after the loop, so an unknown option or a bad address is reported
    // before it.
    if (result.demo && haveLogger)
        return fail("kelvora: --demo and --logger '" + result.loggerHost + "' cannot be combined");
    return result;
}

}  // namespace kelvora
