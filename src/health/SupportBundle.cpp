/*
 * Gathers a support bundle as a zip of UTF-8 text entries: diagnostic logs, the settings file,
 * version facts, link counters, an optional communication test, event lists and an optional
 * snapshot. BundleEntries reads and formats each entry and passes every one through MaskSecrets.
 * The settings file and the snapshot also have password-named keys masked first.
 * WriteSupportBundle checks the target path before gathering anything, then builds and writes the
 * archive. Files that cannot be read are left out and listed in version.txt.
 */
#include "health/SupportBundle.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "health/bundle_system.h"
#include "health/local_time.h"
#include "link/text_format.h"
#include "platform/codepage.h"
#include "platform/files.h"

namespace kelvora::health {

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Valid UTF-8: anything else becomes U+FFFD.
std::string CleanUtf8(const std::string& text) { return platform::Utf16LeToUtf8(platform::Utf8ToUtf16Le(text)); }

// A text file of ours in any of the encodings we write (UTF-16LE with its
// mark, UTF-8 with or without one) as UTF-8.
std::string TextToUtf8(const std::string& bytes) {
    // A UTF-16LE mark selects UTF-16LE. Otherwise the bytes are taken as UTF-8, with any mark
    // dropped, and cleaned.
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) return platform::Utf16LeToUtf8(bytes.substr(2));
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return CleanUtf8(bytes.substr(3));
    return CleanUtf8(bytes);
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    // The search resumes after the inserted text, so a replacement that contains `what` is not
    // replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

std::string Hex(const std::string& bytes, bool upper, const char* separator) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += separator;
        std::snprintf(b, sizeof b, upper ? "%02X" : "%02x", static_cast<unsigned char>(bytes[i]));
        out += b;
    }
    return out;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A case-insensitive substring match, so "ApnPassword", "PWD" and "userpwd" all count.
bool NamesPassword(const std::string& key) {
    const std::string k = Lower(key);
    return k.find("password") != std::string::npos || k.find("passwd") != std::string::npos ||
           k.find("pwd") != std::string::npos;
}

// Only string values under such keys are masked. Any other value, an object under a password key
// included, is searched further for password keys inside it.
void MaskJsonValue(nlohmann::ordered_json& value) {
    if (value.is_object()) {
        for (auto& [key, member] : value.items()) {
            if (NamesPassword(key) && member.is_string())
                member = kMask;
            else
                MaskJsonValue(member);
        }
    } else if (value.is_array()) {
        for (auto& element : value) MaskJsonValue(element);
    }
}

// An absent value prints as "-", and 12.345 prints as "12.3 ms".
std::string Ms(const std::optional<double>& ms) { return ms ? FormatText("%.1f ms", *ms) : std::string("-"); }

}  // namespace

// The current log, then rotated copies .1 to .16 in that order. A missing one is skipped without
// ending the search, and an empty path gives no files.
std::vector<std::string> DiagnosticLogFiles(const std::string& currentLogPath) {
    std::vector<std::string> files;
    if (currentLogPath.empty()) return files;
    if (detail::IsRegularFile(currentLogPath)) files.push_back(currentLogPath);
    for (int n = 1; n <= 16; ++n) {
        const std::string rotated = currentLogPath + "." + std::to_string(n);
        if (detail::IsRegularFile(rotated)) files.push_back(rotated);
    }
    return files;
}

std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets) {
    // Only where the password stands as the APN frame's: its marker AA 55 and
    // its length byte, then its bytes. Elsewhere its characters are no secret
    // (a password "1234" is also the end of a serial number and a port), and
    // masking them there would break the text and point at the password.
    static constexpr char kMarker[] = "\xAA\x55";
    // Each secret is masked in its UTF-8 bytes and, when it differs, in the locale encoding, in
    // four hex spellings: upper or lower case, bytes spaced or run together. Example: secret "ab"
    // spaced and upper is "AA 55 02 61 62", which becomes "AA 55 02 " plus the mask, leaving
    // marker and length readable.
    for (const std::string& secret : secrets) {
        if (secret.empty()) continue;
        std::vector<std::string> wires = {secret};
        if (auto wire = platform::Utf8ToLocale(secret); wire && *wire != secret) wires.push_back(*wire);
        for (const std::string& wire : wires) {
            if (wire.size() > 255) continue;  // no frame holds it
            const std::string head = std::string(kMarker, 2) + static_cast<char>(wire.size());
            for (bool upper : {true, false})
                for (const char* separator : {" ", ""})
                    ReplaceAll(text, Hex(head + wire, upper, separator),
                               Hex(head, upper, separator) + separator + kMask);
        }
    }
    return text;
}

// Goes line by line. A line with '=' whose key names a password keeps its key and '=' and gets the
// mask as its value. Lines starting with ';' or '#' are left alone, a trailing CR is kept, and no
// final newline is added where the input had none.
std::string MaskPasswordKeys(const std::string& ini) {
    std::string out;
    size_t start = 0;
    while (start < ini.size()) {
        size_t end = ini.find('\n', start);
        if (end == std::string::npos) end = ini.size();
        std::string line = ini.substr(start, end - start);
        const size_t eq = line.find('=');
        const bool comment = !line.empty() && (line[0] == ';' || line[0] == '#');
        if (eq != std::string::npos && !comment && NamesPassword(line.substr(0, eq))) {
            const bool cr = !line.empty() && line.back() == '\r';
            line = line.substr(0, eq + 1) + kMask + (cr ? "\r" : "");
        }
        out += line;
        if (end < ini.size()) out += '\n';
        start = end + 1;
    }
    return out;
}

std::string MaskJsonPasswords(const std::string& json) {
    // Parses without exceptions, so text that is not JSON comes back unchanged. JSON is written
    // back indented by two, with its keys in their original order.
    nlohmann::ordered_json doc = nlohmann::ordered_json::parse(json, nullptr, false);
    if (doc.is_discarded()) return json;
    MaskJsonValue(doc);
    return doc.dump(2) + "\n";
}

std::string DiagnosticLogToUtf8(const std::string& bytes) {
    if (bytes.size() >= 2 && bytes.compare(0, 2, "\xFF\xFE") == 0) return platform::Utf16LeToUtf8(bytes.substr(2));
    // Our log is always UTF-16LE; a file without its mark is read as such too.
    return platform::Utf16LeToUtf8(bytes);
}

std::string FormatCounters(const LinkCounterSnapshot& c) {
    std::string out;
    out += "connected since: " +
           (c.connectedSince ? LocalTimeText(*c.connectedSince, true) : std::string("not connected"));
    out += "\nreconnects: " + std::to_string(c.reconnects);
    out += "\nrequests sent: " + std::to_string(c.requestsSent);
    // One line per LinkOutcome, in the order of its index.
    for (size_t i = 0; i < kLinkOutcomeCount; ++i) {
        const auto outcome = static_cast<LinkOutcome>(i);
        out += std::string("\nanswers ") + LinkOutcomeName(outcome) + ": " + std::to_string(c.Answers(outcome));
    }
    out += "\nround trip last: " + Ms(c.lastRoundTripMs);
    out += "\nround trip median: " + Ms(c.medianRoundTripMs);
    out += "\nround trip 95th percentile: " + Ms(c.p95RoundTripMs);
    out += "\nround trips measured: " + std::to_string(c.roundTripSamples) + " (the last " +
           std::to_string(LinkCounters::kRoundTripWindow) + " answered exchanges at most)\n";
    return out;
}

std::string FormatCommTest(const CommTestResult& r) {
    std::string out;
    out += "queries: " + std::to_string(r.done) + " of " + std::to_string(r.requested) +
           (r.cancelled ? " (cancelled)" : "");
    out += "\nanswered: " + std::to_string(r.Answered()) + " (refused " +
           std::to_string(r.Count(LinkOutcome::kRefused)) + ")";
    out += "\nlost: " + std::to_string(r.Lost()) + FormatText(" (%.1f %%)", r.LossPercent());
    for (LinkOutcome o : {LinkOutcome::kChecksumError, LinkOutcome::kMalformed, LinkOutcome::kTimedOut,
                          LinkOutcome::kLinkLost, LinkOutcome::kStaleDiscarded})
        out += std::string("\n") + LinkOutcomeName(o) + ": " + std::to_string(r.Count(o));
    out += "\nnot sent: " + std::to_string(r.notSent);
    out += "\nround trip min: " + Ms(r.MinRoundTripMs());
    out += "\nround trip median: " + Ms(r.MedianRoundTripMs());
    out += "\nround trip 95th percentile: " + Ms(r.P95RoundTripMs());
    out += "\nround trip max: " + Ms(r.MaxRoundTripMs()) + "\n";
    return out;
}

std::string FormatEvents(const std::vector<EventEntry>& events) {
    std::string out;
    for (const EventEntry& e : events) out += e.time + "  " + e.text + "\n";
    return out;
}

std::vector<std::pair<std::string, std::string>> BundleEntries(const BundleContents& c) {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> unread;
    // Every entry, including the masked settings and snapshot, passes through MaskSecrets.
    auto add = [&](const std::string& name, const std::string& text) {
        entries.emplace_back(name, MaskSecrets(text, c.secrets));
    };
    for (const std::string& path : c.diagLogFiles) {
        const std::optional<std::string> bytes = detail::ReadRegularFile(path);
        // An unreadable log does not fail the bundle; its path is noted in version.txt.
        if (!bytes) {
            unread.push_back(path);
            continue;
        }
        // Each log is named by its base name plus .txt under logs/, so app.log.2 becomes
        // logs/app.log.2.txt.
        add("logs/" + BaseName(path) + ".txt", DiagnosticLogToUtf8(*bytes));
    }
    if (!c.settingsFile.empty()) {
        if (const std::optional<std::string> bytes = detail::ReadRegularFile(c.settingsFile))
            add("setting.ini", MaskPasswordKeys(TextToUtf8(*bytes)));
        else
            unread.push_back(c.settingsFile);
    }
    // Built only after the files were read, so it can list the unreadable ones.
    std::string version = "program: " + c.programVersion + "\nplatform: " + c.platform + "\n";
    for (const std::string& path : unread) version += "not readable, left out: " + path + "\n";
    add("version.txt", CleanUtf8(version));
    add("link-counters.txt", FormatCounters(c.counters));
    if (c.communicationTest) add("communication-test.txt", FormatCommTest(*c.communicationTest));
    add("events-english.txt", CleanUtf8(FormatEvents(c.englishEvents)));
    add("events-chinese.txt", CleanUtf8(FormatEvents(c.chineseEvents)));
    if (c.snapshotJson) add("snapshot.json", MaskJsonPasswords(CleanUtf8(*c.snapshotJson)));
    return entries;
}

namespace {

std::string WriteError(const std::string& path, int error) {
    // EISDIR gets a message of its own; any other error uses the platform's text.
    if (error == EISDIR) return path + " is a directory";
    return "cannot write " + path + ": " + platform::ErrorText(error);
}

}  // namespace

std::string WriteSupportBundle(const std::string& zipPath, const BundleContents& contents) {
    if (zipPath.empty()) return "no file name";
    // The path first: nothing is gathered for a file that cannot be written.
    if (const int error = platform::CheckOutputPath(zipPath)) return WriteError(zipPath, error);
    std::string problem;
    // A failure to build the archive returns before anything is written.
    const std::optional<std::string> zip = detail::Archive(BundleEntries(contents), problem);
    if (!zip) return "cannot build the archive: " + problem;
    // A new file beside the path, readable by the user only (the logs may
    // name the plant), renamed over the path: a symbolic link there is
    // replaced, never followed.
    if (const int error = platform::WriteOutputFile(zipPath, *zip, true)) return WriteError(zipPath, error);
    // An empty string means the bundle was written; any other return value is the message.
    return {};
}

}  // namespace kelvora::health
