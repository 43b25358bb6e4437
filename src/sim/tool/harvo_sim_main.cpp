// harvo-sim: the logger simulator as a program, for running Kelvora by hand
// against 127.0.0.1 without a logger.

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "platform/stop_signal.h"
#include "sim/LoggerSimulator.h"
#include "sim/demo_logger.h"
#include "sim/value_cases.h"

namespace {

using kelvora::sim::Fault;
using kelvora::sim::FaultKind;
using kelvora::sim::LoggerSimulator;

// The exit code for rejected arguments, apart from 1 for a failure to listen and 0 for a normal
// stop.
constexpr int kBadArguments = 2;
// The upper bound --inverters accepts.
constexpr int kMaxInverters = 120;  // what one inverter-list answer can hold

// Printed to stdout for --help or -h.
const char kUsage[] =
    "usage: harvo-sim [options]\n"
    "Plays a Harvo data logger on 127.0.0.1 until SIGINT or SIGTERM.\n"
    "  --port N          TCP port, 0 lets the system pick (default 1234)\n"
    "  --listen A        local IPv4 address to listen on (default 127.0.0.1), so that\n"
    "                    several simulated loggers share one port (127.0.0.2, ...)\n"
    "  --version V       logger protocol version 0-255 (default 0)\n"
    "  --serial S        serial number, at most 16 characters\n"
    "  --firmware F      firmware version text, at most 12 characters\n"
    "  --inverters N     number of inverters 0-120, the last one offline\n"
    "  --greeting N      bytes sent right after a connection is accepted (0-64)\n"
    "  --live            the real-time, meter and environment readings move with time\n"
    "  --values LIST     readings that try a client, comma-separated:\n"
    "      nak-tail            answers whose last data byte is 0x15: register 41530 = 21,\n"
    "                          the meter's total power factor, the last ARM version 21,\n"
    "                          agc2 ip 21.16.1.30, daily irradiation 12.309\n"
    "      below-zero          ambient -5.0 and module -12.3 degrees C\n"
    "      unlisted-precision  meter precisions 0.005 (phase A current) and 0.277\n"
    "                          (total power factor), which no precision item lists\n"
    "  --unsupported M   answer to unknown function codes: nak (default) or silent\n"
    "  --restart-delay MS  how long a restart keeps the logger away (default 4000)\n"
    "  --fault LIST      link trouble to play, comma-separated KIND[:ARG]@FUNCTION\n"
    "                    items; FUNCTION is a code (9 or 0x09) or \"any\" (every code\n"
    "                    without a fault of its own). May be given more than once.\n"
    "                    KIND is one of:\n"
    "      refuse              answer 0x15 without handling the request\n"
    "      bad-checksum        handle it, answer with a wrong checksum\n"
    "      delay:MS            handle it, answer MS milliseconds later (1-600000)\n"
    "      no-answer           swallow the request, keep the connection\n"
    "      close               close the connection instead of answering\n"
    "      reset               reset the connection (RST) instead of answering\n"
    "      oversized[:LEN]     answer with a length field of LEN (2057-65535,\n"
    "                          default 3000), the body sent in full\n"
    "      truncated[:N]       handle it, send only the first N bytes of the answer\n"
    "                          (default: all but the checksum), keep the connection\n"
    "      stale-first[:HEX]   handle it, send an old frame first, then the answer;\n"
    "                          HEX is the frame without blanks (0006010109060011),\n"
    "                          by default an ACK of the same code\n"
    "      close-after-reply   handle it, answer, then close the connection\n"
    "  --fault-window START:END\n"
    "                    the faults hold for requests START to END-1 only, counted\n"
    "                    from 0 as the request log numbers them (no END: to the\n"
    "                    end); with an s after each number (30s:90s), from START to\n"
    "                    END seconds after harvo-sim started, as requests arrive\n"
    "  --help            this text\n"
    "Every request is logged to stderr as #N, with the fault it met.\n"
    "Example: harvo-sim --fault refuse@9,delay:1500@any --fault-window 20s:120s\n"
    "  refuses the version polls and answers everything else 1.5 s late from\n"
    "  20 s to 2 minutes after the start.\n";

// One --fault item, and the text the request log shows for it.
struct FaultSpec {
    // Stays kAnyFunction when the item names "any" after @.
    int function = kelvora::sim::kAnyFunction;
    Fault fault;
    // The kind alone for the argument-free kinds, KIND:ARG as written for the others; the request
    // log prints it.
    std::string text;
};

// Faults hold for requests [first, end) or seconds [first, end) after the start.
struct FaultWindow {
    // Set only by a successful ParseWindow; Parse refuses a second --fault-window.
    bool given = false;
    bool seconds = false;
    long first = 0;
    long end = -1;  // -1: no end
    // Half-open: with first 20 and end 120, points 20 to 119 are inside; with end -1 every point
    // from 20 on is.
    bool Contains(long point) const { return point >= first && (end < 0 || point < end); }
};

// A value of -1 or an empty text means the option was not given, so Configure leaves the
// simulator's own setting.
struct Options {
    long port = 1234;
    std::string listen = "127.0.0.1";
    long version = 0;
    std::string serial;
    std::string firmware;
    // -1 keeps the simulator's own inverter list; 0 sets an empty one.
    long inverters = -1;
    long greeting = 0;
    bool live = false;
    std::vector<kelvora::sim::ValueCase> values;
    bool silentUnsupported = false;
    long restartDelayMs = -1;
    std::vector<FaultSpec> faults;
    FaultWindow window;
};

// The leading-digit check keeps strtol from accepting blanks or a sign. The text must be used up
// completely, and errno catches values too large for long: "12x" fails, while "0" passes if 0 is
// within the range.
bool ParseNumber(const char* text, long low, long high, long* value) {
    if (*text < '0' || *text > '9') return false;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

// A function code: decimal 0-255 or 0x00-0xFF.
bool ParseFunction(const std::string& text, int* function) {
    long value = 0;
    // A prefix needs at least one digit after it; a bare "0x" goes to ParseNumber, which stops at
    // the x and fails.
    if (text.size() > 2 && (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0)) {
        const std::string digits = text.substr(2);
        // At most two hex digits, so the value cannot pass 0xFF and needs no range check.
        if (digits.size() > 2 || digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
        value = std::strtol(digits.c_str(), nullptr, 16);
    } else if (!ParseNumber(text.c_str(), 0, 255, &value)) {
        return false;
    }
    *function = static_cast<int>(value);
    return true;
}

bool ParseHexBytes(const std::string& text, kelvora::sim::Bytes* bytes) {
    // An even, nonzero count of hex digits; each pair becomes one byte, appended after whatever
    // `bytes` already holds.
    if (text.empty() || text.size() % 2 != 0 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    for (size_t i = 0; i < text.size(); i += 2)
        bytes->push_back(static_cast<uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    return true;
}

// One KIND[:ARG]@FUNCTION item; the reason in *error when it is not one.
bool ParseFault(const std::string& item, FaultSpec* spec, std::string* error) {
    // Splits at the last @.
    const size_t at = item.rfind('@');
    if (at == std::string::npos) {
        *error = "wants KIND[:ARG]@FUNCTION";
        return false;
    }
    const std::string function = item.substr(at + 1);
    if (function != "any" && !ParseFunction(function, &spec->function)) {
        *error = "wants a function code 0-255, 0x00-0xFF or any after @";
        return false;
    }
    const std::string kindAndArg = item.substr(0, at);
    // Splits at the first colon: "delay:1500" gives kind "delay" and argument "1500", while
    // "delay" has no argument.
    const size_t colon = kindAndArg.find(':');
    const std::string kind = kindAndArg.substr(0, colon);
    const bool hasArg = colon != std::string::npos;
    const std::string arg = hasArg ? kindAndArg.substr(colon + 1) : std::string();
    long number = 0;
    struct Plain {
        const char* name;
        FaultKind kind;
    };
    static const Plain plain[] = {
        {"refuse", FaultKind::kRefuse},      {"bad-checksum", FaultKind::kBadChecksum},
        {"no-answer", FaultKind::kNoAnswer}, {"close", FaultKind::kClose},
        {"reset", FaultKind::kReset},        {"close-after-reply", FaultKind::kCloseAfterReply},
    };
    // These kinds take no argument; their log text is the bare kind.
    for (const Plain& p : plain) {
        if (kind != p.name) continue;
        if (hasArg) {
            *error = "kind " + kind + " takes no argument";
            return false;
        }
        spec->fault.kind = p.kind;
        spec->text = kind;
        return true;
    }
    if (kind == "delay") {
        if (!hasArg || !ParseNumber(arg.c_str(), 1, 600000, &number)) {
            *error = "delay wants delay:MS, 1-600000 milliseconds";
            return false;
        }
        spec->fault = Fault::Delay(static_cast<int>(number));
    } else if (kind == "oversized") {
        if (hasArg && !ParseNumber(arg.c_str(), 2057, 65535, &number)) {
            *error = "oversized wants a length field 2057-65535";
            return false;
        }
        // Without an argument, the Fault's own default length is used.
        spec->fault = hasArg ? Fault::Oversized(static_cast<uint16_t>(number)) : Fault::Oversized();
    } else if (kind == "truncated") {
        if (hasArg && !ParseNumber(arg.c_str(), 0, 65535, &number)) {
            *error = "truncated wants a byte count 0-65535";
            return false;
        }
        spec->fault = Fault::Truncated(hasArg ? static_cast<int>(number) : -1);
    } else if (kind == "stale-first") {
        kelvora::sim::Bytes frame;
        // At most kMaxBody + 2 = 2058 bytes, a whole frame of the largest body. Without an
        // argument the frame stays empty.
        if (hasArg && (!ParseHexBytes(arg, &frame) || frame.size() > kelvora::sim::kMaxBody + 2u)) {
            *error = "stale-first wants hexadecimal bytes, at most 2058 of them";
            return false;
        }
        spec->fault = Fault::StaleFirst(std::move(frame));
    } else {
        *error = "unknown kind '" + kind + "'";
        return false;
    }
    // The log text keeps the argument as given, e.g. "delay:1500".
    spec->text = kindAndArg;
    return true;
}

// START:END, both request numbers or both seconds ("30s:90s"); END may be empty.
bool ParseWindow(const std::string& text, FaultWindow* window) {
    // "30s:90s" splits into "30s" and "90s"; the unit is taken from START.
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    std::string first = text.substr(0, colon);
    std::string end = text.substr(colon + 1);
    window->seconds = !first.empty() && first.back() == 's';
    // Accepts a part only if it has the same unit as START, and removes its s, so "30s:90" is
    // refused.
    auto strip = [&](std::string& part) {
        const bool hasS = !part.empty() && part.back() == 's';
        if (hasS != window->seconds) return false;
        if (hasS) part.pop_back();
        return true;
    };
    // An empty END skips the unit check and, below, leaves `end` at -1: "20:" has no end.
    if (!strip(first) || (!end.empty() && !strip(end))) return false;
    if (!ParseNumber(first.c_str(), 0, 1000000000, &window->first)) return false;
    // END must be greater than START, so the window holds at least one point.
    if (!end.empty() && (!ParseNumber(end.c_str(), 0, 1000000000, &window->end) || window->end <= window->first))
        return false;
    window->given = true;
    return true;
}

// Only 0x20 to 0x7E pass.
bool PrintableAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// 0 to run, 1 for --help, -1 after printing the reason.
int Parse(int argc, char** argv, Options* options) {
    // Returns -1, so `return fail(...)` is Parse's error result.
    auto fail = [](const std::string& reason) {
        std::fprintf(stderr, "harvo-sim: %s (try --help)\n", reason.c_str());
        return -1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Help wins over any option after it, but an error in an earlier option has already
        // returned.
        if (option == "--help" || option == "-h") return 1;
        if (option == "--live") {
            options->live = true;
            continue;
        }
        // Every remaining known option takes a value from the next argument.
        const bool known = option == "--port" || option == "--version" || option == "--serial" ||
                           option == "--firmware" || option == "--inverters" || option == "--greeting" ||
                           option == "--unsupported" || option == "--restart-delay" || option == "--fault" ||
                           option == "--fault-window" || option == "--values" || option == "--listen";
        if (!known) return fail(std::string("unknown option ") + argv[i]);
        // The option was the last argument.
        if (i + 1 >= argc) return fail(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--port") {
            if (!ParseNumber(value, 0, 65535, &options->port))
                return fail(std::string("--port wants a number 0-65535, not '") + value + "'");
        } else if (option == "--version") {
            if (!ParseNumber(value, 0, 255, &options->version))
                return fail(std::string("--version wants a number 0-255, not '") + value + "'");
        } else if (option == "--listen") {
            uint32_t address = 0;
            if (!kelvora::platform::ParseIpv4(value, &address))
                return fail(std::string("--listen wants a dotted IPv4 address, not '") + value + "'");
            // The address is parsed only to check it; the text is kept as given.
            options->listen = value;
        } else if (option == "--serial") {
            options->serial = value;
            // An empty serial is refused, so an empty `serial` in Options always means the option
            // was not given.
            if (options->serial.empty() || options->serial.size() > 16 || !PrintableAscii(options->serial))
                return fail(std::string("--serial wants 1-16 ASCII characters, not '") + value + "'");
        } else if (option == "--firmware") {
            // An empty firmware text is accepted, but Configure then treats it as not given.
            options->firmware = value;
            if (options->firmware.size() > 12 || !PrintableAscii(options->firmware))
                return fail(std::string("--firmware wants at most 12 ASCII characters, not '") + value + "'");
        } else if (option == "--inverters") {
            if (!ParseNumber(value, 0, kMaxInverters, &options->inverters))
                return fail(std::string("--inverters wants a number 0-120, not '") + value + "'");
        } else if (option == "--greeting") {
            if (!ParseNumber(value, 0, 64, &options->greeting))
                return fail(std::string("--greeting wants a number 0-64, not '") + value + "'");
        } else if (option == "--restart-delay") {
            if (!ParseNumber(value, 0, 600000, &options->restartDelayMs))
                return fail(std::string("--restart-delay wants a number 0-600000, not '") + value + "'");
        } else if (option == "--fault") {
            const std::string list = value;
            size_t start = 0;
            while (true) {
                const size_t comma = list.find(',', start);
                // With no comma, substr takes the rest. An empty item, as in "a,,b", fails in
                // ParseFault for lack of an @.
                const std::string item = list.substr(start, comma == std::string::npos ? comma : comma - start);
                FaultSpec spec;
                std::string error;
                if (!ParseFault(item, &spec, &error)) return fail("--fault '" + item + "': " + error);
                // One fault per function code; "any" counts as a code of its own, so two "any"
                // items are refused too.
                for (const FaultSpec& other : options->faults)
                    if (other.function == spec.function)
                        return fail("--fault '" + item + "': that function already has a fault");
                // Repeated --fault options add to the same list, and the one-per-code check spans
                // all of them.
                options->faults.push_back(std::move(spec));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (option == "--values") {
            const std::string list = value;
            size_t start = 0;
            while (true) {
                const size_t comma = list.find(',', start);
                const std::string name = list.substr(start, comma == std::string::npos ? comma : comma - start);
                const auto valueCase = kelvora::sim::ValueCaseNamed(name);
                if (!valueCase)
                    return fail("--values '" + name + "': wants nak-tail, below-zero or unlisted-precision");
                options->values.push_back(*valueCase);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (option == "--fault-window") {
            // A second --fault-window is refused.
            if (options->window.given) return fail("--fault-window given twice");
            if (!ParseWindow(value, &options->window))
                return fail(std::string("--fault-window wants START:END with START < END, both request numbers or "
                                        "both seconds (30s:90s), not '") +
                            value + "'");
        } else {
            // The only known option left is --unsupported.
            const std::string mode = value;
            if (mode != "nak" && mode != "silent")
                return fail(std::string("--unsupported wants nak or silent, not '") + value + "'");
            options->silentUnsupported = mode == "silent";
        }
    }
    // Checked after the loop, so the order of --fault and --fault-window does not matter.
    if (options->window.given && options->faults.empty()) return fail("--fault-window needs --fault");
    return 0;
}

void Configure(LoggerSimulator& sim, const Options& options) {
    // The version is always set, 0 when not given.
    sim.SetVersion(static_cast<int>(options.version));
    if (!options.serial.empty()) sim.SetSerial(options.serial);
    if (!options.firmware.empty()) sim.SetFirmware(options.firmware);
    if (options.inverters >= 0) {
        std::vector<kelvora::sim::SimInverter> inverters;
        for (long k = 0; k < options.inverters; ++k) {
            std::string serial = std::to_string(k + 1);
            // Pads the number to eight digits: k = 0 gives a serial ending in 00000001, and 120
            // needs only three digits.
            serial = "HVI2301A" + std::string(8 - serial.size(), '0') + serial;
            // Only the last inverter is offline, and only when there are at least two, so a single
            // inverter stays online.
            const bool offline = options.inverters > 1 && k == options.inverters - 1;
            inverters.push_back({serial, static_cast<uint8_t>(offline ? 0 : 1)});
        }
        sim.SetInverters(std::move(inverters));
    }
    // The value cases apply in the order given, after the inverter list is set.
    for (kelvora::sim::ValueCase valueCase : options.values) kelvora::sim::ApplyValueCase(sim, valueCase);
    // The greeting is that many zero bytes.
    if (options.greeting > 0) sim.SetGreeting(kelvora::sim::Bytes(static_cast<size_t>(options.greeting), 0));
    if (options.live) sim.SetLiveClock(kelvora::sim::SteadyClockMs);
    if (options.silentUnsupported) sim.SetUnsupportedReply(kelvora::sim::UnsupportedReply::kSilent);
    if (options.restartDelayMs >= 0) sim.SetRestartDelay(std::chrono::milliseconds(options.restartDelayMs));

    // The faults go in when the window opens and out when it closes. The
    // observer runs before each request is answered, so a request inside the
    // window always meets them.
    const auto started = std::chrono::steady_clock::now();
    // Shared so that the copy of this flag captured by value in the observer stays writable and
    // keeps the state from one request to the next.
    auto injected = std::make_shared<bool>(false);
    // The request counts by its sequence number, or by the whole seconds since `started`: 19.9 s
    // counts as 19.
    auto inWindow = [window = options.window, started](const kelvora::sim::SimRequest& request) {
        if (!window.given) return true;
        if (!window.seconds) return window.Contains(static_cast<long>(request.sequence));
        const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(request.received - started);
        return window.Contains(static_cast<long>(elapsed.count()));
    };
    // Takes `sim` by reference; main keeps it alive until after Stop.
    auto place = [&sim, faults = options.faults](bool on) {
        for (const FaultSpec& spec : faults) {
            if (on) {
                sim.InjectFault(spec.function, spec.fault);
            } else {
                sim.ClearFault(spec.function);
            }
        }
    };
    // Without a window, the faults go in once here and the flag is already true, so the observer
    // never moves them.
    if (!options.window.given) {
        place(true);
        *injected = true;
    }
    std::map<int, std::string> faultText;
    // The log text per code, with kAnyFunction as the key of an "any" fault.
    for (const FaultSpec& spec : options.faults) faultText[spec.function] = spec.text;
    sim.SetRequestObserver([=](const kelvora::sim::SimRequest& request) {
        const bool on = inWindow(request);
        // Only on a change, so the faults go in or out once at each window edge, not on every
        // request.
        if (on != *injected) {
            place(on);
            *injected = on;
        }
        std::string fault;
        // A fault is named only when the checksum holds, because bad-checksum requests are not
        // answered. The lookup prefers the code's own fault and falls back to "any", which matches
        // the rule that "any" covers codes without a fault of their own.
        if (on && request.checksumOk) {
            auto it = faultText.find(request.function);
            if (it == faultText.end()) it = faultText.find(kelvora::sim::kAnyFunction);
            if (it != faultText.end()) fault = " fault " + it->second;
        }
        // A refused version poll logs as "#3 request 0x09 payload [] fault refuse".
        std::fprintf(stderr, "#%llu request 0x%02X payload [%s]%s%s\n",
                     static_cast<unsigned long long>(request.sequence), request.function,
                     kelvora::sim::HexText(request.payload).c_str(),
                     request.checksumOk ? "" : " bad checksum, not answered", fault.c_str());
    });
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    const int parsed = Parse(argc, argv, &options);
    if (parsed == 1) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // Parse has already printed the reason.
    if (parsed < 0) return kBadArguments;

    // Catch the stop signals before any thread exists, then wait for one.
    kelvora::platform::CatchStopSignals();

    LoggerSimulator sim;
    Configure(sim, options);
    // The port fits uint16_t because ParseNumber bounded it to 65535.
    if (sim.Start(static_cast<uint16_t>(options.port), options.listen) != 0) {
        std::fprintf(stderr, "harvo-sim: cannot listen on %s:%ld: %s\n", options.listen.c_str(), options.port,
                     std::strerror(errno));
        return 1;
    }
    // Port() gives the bound port, which is the system's choice when --port was 0.
    std::printf("listening on %s:%u\n", options.listen.c_str(), static_cast<unsigned>(sim.Port()));
    std::fflush(stdout);

    // Blocks until SIGINT or SIGTERM arrives.
    kelvora::platform::WaitForStopSignal();
    sim.Stop();
    return 0;
}
