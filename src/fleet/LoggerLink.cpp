/*
 * Brings up one logger's link for a command line and turns a failed start-up into one sentence.
 * Connect points the link at the host, starts its scan thread and repeatedly calls Startup; each
 * trace goes to StartupFailure, which ends the wait as soon as the trace shows the start-up cannot
 * succeed, and only when it finds nothing decisive and the deadline has passed does NoLink explain
 * the silence. StepName turns the trace's hex function codes into the phrases both messages use,
 * with decimal numbers, e.g. 0x43 gives "function 67". The destructor shuts the link down whatever
 * state Connect left it in.
 */
#include "fleet/LoggerLink.h"

#include "link/text_format.h"
#include "platform/process.h"

namespace kelvora::fleet {
namespace {

// What a start-up exchange is, by its function code, for the message that
// names where a logger stopped.
std::string StepName(int function) {
    switch (function) {
        case -1:
            return "its greeting, before the first request";
        case 0x00:
        case 0x61:
            return FormatText("its identification (function %d)", function);
        case 0x09:
            return "the version query (function 9)";
        case 0x43:
            return "the installed capacity query (function 67)";
        case 0x34:
            return "the export function query (function 52)";
        case 0x05:
        case 0x68:
            return FormatText("the clock setting (function %d)", function);
        case 0x12:
        case 0x63:
            return FormatText("the firmware query (function %d)", function);
        case 0x17:
            return "the start-up request (function 23)";
        case 0x0F:
            return "the APN query (function 15)";
        case 0x1F:
            return "the network settings query (function 31)";
        case 0x18:
            return "the function switch query (function 24)";
        case 0x08:
            return "the power unit query (function 8)";
        case 0x1E:
            return "the scaled counter query (function 30)";
        case 0x0B:
            return "the real-time data query (function 11)";
    }
    // A code not listed is still named, in decimal.
    return FormatText("function %d", function);
}

// Why the start-up cannot end in a link, as soon as that is certain; empty
// while it may still.
std::string StartupFailure(const StartupTrace& t, const std::string& where) {
    if (t.connect == StartupTrace::Connect::kRefused) return "connection refused by " + where;
    // Any connection state other than refused or connected is no verdict yet: the loop keeps
    // trying until the deadline.
    if (t.connect != StartupTrace::Connect::kConnected) return "";
    // Failures are checked in the trace's order and the first decisive one names the reason;
    // refused or garbled answers to queries other than functions 0x00, 0x61 and 0x09 are passed
    // over.
    for (const auto& [function, outcome] : t.failures) {
        const bool identification = function == 0x00 || function == 0x61 || function == 0x09;
        const std::string step = StepName(function);
        switch (outcome) {
            case LinkOutcome::kOk:
            case LinkOutcome::kStaleDiscarded:
                break;
            case LinkOutcome::kRefused:
                // A refused query of the start-up's own is no reason to give up the link.
                if (identification) return "the logger at " + where + " answered, but refused " + step;
                break;
            case LinkOutcome::kChecksumError:
            case LinkOutcome::kMalformed:
                if (identification)
                    return "the logger at " + where + " answered " + step + " with a garbled frame (" +
                           LinkOutcomeName(outcome) + ")";
                break;
            case LinkOutcome::kTimedOut:
                // answered tells apart a port that accepted a connection but never spoke from a
                // logger that spoke and then went quiet.
                if (!t.answered)
                    return "nothing answered at " + where + ": the connection was accepted, but " + step +
                           " got no answer";
                return "the logger at " + where + " fell silent during the start-up, at " + step;
            case LinkOutcome::kLinkLost:
                return "the logger at " + where + " closed the connection during the start-up, at " + step;
        }
    }
    return "";
}

// Why no link came up by the deadline.
std::string NoLink(const StartupTrace& t, const std::string& where) {
    // Reached only after the deadline: without a connection nothing is said about steps; with one,
    // the step named is the one the trace had reached.
    if (t.connect != StartupTrace::Connect::kConnected) return "no logger answers at " + where;
    if (!t.answered)
        return "nothing answered at " + where + ": the connection was accepted, but " + StepName(t.function) +
               " got no answer";
    return "the logger at " + where + " fell silent during the start-up, at " + StepName(t.function);
}

}  // namespace

// The link takes the settings' waits, so tests that shrink them shrink every wait of the start-up.
LoggerLink::LoggerLink(const LinkSettings& settings) : settings_(settings), link_(settings.timing) {}

LoggerLink::~LoggerLink() { link_.Shutdown(); }

std::string LoggerLink::Where() const { return link_.IpAddress() + ":" + std::to_string(link_.Port()); }

std::string LoggerLink::Connect(const std::string& host, int port) {
    link_.SetIpAddress(host);
    if (port) link_.SetPort(port);
    // A command line changes nothing it was not asked to: the start-up
    // leaves the logger's clock alone unless it is asked to set it.
    if (!settings_.setClock) link_.timeSynced = true;
    link_.MarkUiThread();
    link_.StartScanThread();
    const std::string where = Where();
    // The deadline is fixed once, e.g. connectWaitMs 15000 gives up about 15 s after this point.
    const uint64_t end = platform::TickCount() + settings_.connectWaitMs;
    // A connection alone is not enough: the start-up must also have produced a serial number.
    while (link_.GetConnectionState() != kConnected || link_.SerialNumber().empty()) {
        const StartupTrace trace = link_.Startup();
        std::string why = StartupFailure(trace, where);
        // The deadline is consulted only when no decisive reason was found, so a certain reason is
        // reported even after it passes.
        if (why.empty() && platform::TickCount() > end) why = NoLink(trace, where);
        if (!why.empty()) {
            // Shut down before reporting, so a failed Connect leaves no link running.
            link_.Shutdown();
            return why;
        }
        // A 10 ms pause between start-up rounds keeps the loop from spinning.
        platform::SleepMs(10);
    }
    return "";
}

}  // namespace kelvora::fleet
