// harvo-sim: the logger simulator as a program, for running Kelvora by hand
// against 127.0.0.1 without a logger.
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/LoggerSimulator.h"

namespace {

using kelvora::sim::LoggerSimulator;

constexpr int kBadArguments = 2;
constexpr int kMaxInverters = 120;  // what one inverter-list answer can hold

const char kUsage[] =
    "usage: harvo-sim [options]\n"
    "Plays a Harvo data logger on 127.0.0.1 until SIGINT or SIGTERM.\n"
    "  --port N          TCP port, 0 lets the system pick (default 1234)\n"
    "  --version V       logger protocol version 0-255 (default 0)\n"
    "  --serial S        serial number, at most 16 characters\n"
    "  --firmware F      firmware version text, at most 12 characters\n"
    "  --inverters N     number of inverters 0-120, the last one offline\n"
    "  --greeting N      bytes sent right after a connection is accepted (0-64)\n"
    "  --unsupported M   answer to unknown function codes: nak (default) or silent\n"
    "  --restart-delay MS  how long a restart keeps the logger away (default 4000)\n"
    "  --help            this text\n";

struct Options {
    long port = 1234;
    long version = 0;
    std::string serial;
    std::string firmware;
    long inverters = -1;
    long greeting = 0;
    bool silentUnsupported = false;
    long restartDelayMs = -1;
};

bool ParseNumber(const char* text, long low, long high, long* value) {
    if (*text < '0' || *text > '9') return false;  // no sign, no blanks
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

bool PrintableAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

// 0 to run, 1 for --help, -1 after printing the reason.
int Parse(int argc, char** argv, Options* options) {
    auto fail = [](const std::string& reason) {
        std::fprintf(stderr, "harvo-sim: %s (try --help)\n", reason.c_str());
        return -1;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--help" || option == "-h") return 1;
        const bool known = option == "--port" || option == "--version" || option == "--serial" ||
                           option == "--firmware" || option == "--inverters" || option == "--greeting" ||
                           option == "--unsupported" || option == "--restart-delay";
        if (!known) return fail(std::string("unknown option ") + argv[i]);
        if (i + 1 >= argc) return fail(option + " needs a value");
        const char* value = argv[++i];
        if (option == "--port") {
            if (!ParseNumber(value, 0, 65535, &options->port))
                return fail(std::string("--port wants a number 0-65535, not '") + value + "'");
        } else if (option == "--version") {
            if (!ParseNumber(value, 0, 255, &options->version))
                return fail(std::string("--version wants a number 0-255, not '") + value + "'");
        } else if (option == "--serial") {
            options->serial = value;
            if (options->serial.empty() || options->serial.size() > 16 || !PrintableAscii(options->serial))
                return fail(std::string("--serial wants 1-16 ASCII characters, not '") + value + "'");
        } else if (option == "--firmware") {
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
        } else {
            const std::string mode = value;
            if (mode != "nak" && mode != "silent")
                return fail(std::string("--unsupported wants nak or silent, not '") + value + "'");
            options->silentUnsupported = mode == "silent";
        }
    }
    return 0;
}

void Configure(LoggerSimulator& sim, const Options& options) {
    sim.SetVersion(static_cast<int>(options.version));
    if (!options.serial.empty()) sim.SetSerial(options.serial);
    if (!options.firmware.empty()) sim.SetFirmware(options.firmware);
    if (options.inverters >= 0) {
        std::vector<kelvora::sim::SimInverter> inverters;
        for (long k = 0; k < options.inverters; ++k) {
            std::string serial = std::to_string(k + 1);
            serial = "HVI2301A" + std::string(8 - serial.size(), '0') + serial;
            const bool offline = options.inverters > 1 && k == options.inverters - 1;
            inverters.push_back({serial, static_cast<uint8_t>(offline ? 0 : 1)});
        }
        sim.SetInverters(std::move(inverters));
    }
    if (options.greeting > 0) sim.SetGreeting(kelvora::sim::Bytes(static_cast<size_t>(options.greeting), 0));
    if (options.restartDelayMs >= 0) sim.SetRestartDelay(std::chrono::milliseconds(options.restartDelayMs));
    if (options.silentUnsupported) sim.SetUnsupportedReply(kelvora::sim::UnsupportedReply::kSilent);
    sim.SetRequestObserver([](const kelvora::sim::SimRequest& request) {
        std::fprintf(stderr, "request 0x%02X payload [%s]%s\n", request.function,
                     kelvora::sim::HexText(request.payload).c_str(),
                     request.checksumOk ? "" : " bad checksum, not answered");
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
    if (parsed < 0) return kBadArguments;

    // Block the stop signals before any thread exists, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    LoggerSimulator sim;
    Configure(sim, options);
    if (sim.Start(static_cast<uint16_t>(options.port)) != 0) {
        std::fprintf(stderr, "harvo-sim: cannot listen on 127.0.0.1:%ld: %s\n", options.port, std::strerror(errno));
        return 1;
    }
    std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(sim.Port()));
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    sim.Stop();
    return 0;
}
