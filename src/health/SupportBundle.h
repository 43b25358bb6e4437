#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/CommunicationTest.h"
#include "link/LinkCounters.h"
#include "log/event_log.h"

namespace kelvora::health {

// What a support bundle is made of. The caller gathers it on the
// user-interface thread (the event lists live there); writing needs nothing else.
struct BundleContents {
    std::vector<std::string> diagLogFiles;  // UTF-16 diagnostic logs, each stored as UTF-8
    std::string settingsFile;               // setting.ini; empty: none
    std::string programVersion;             // "Kelvora V2.0.19"
    std::string platform;                   // system, release, machine, toolkit
    LinkCounterSnapshot counters;
    std::optional<CommTestResult> communicationTest;
    std::vector<EventEntry> englishEvents, chineseEvents;
    std::optional<std::string> snapshotJson;  // the commissioning record, when there is one
    // The APN password: masked where it stands as the APN frame's in a
    // diagnostic log's hex dumps (setting.ini and snapshot.json are masked
    // by their password keys).
    std::vector<std::string> secrets;
};

inline constexpr const char* kMask = "********";

// The diagnostic log at `currentLogPath` and its rotated copies (".1" to
// ".16") that are regular files, newest first.
std::vector<std::string> DiagnosticLogFiles(const std::string& currentLogPath);
// "Linux 6.1.0 x86_64" of the running system.
std::string SystemDescription();

// Each secret replaced by kMask where it stands in an APN frame's hex dump
// (after AA 55 and its length byte; upper or lower case, spaced or not, as
// UTF-8 or in the wire's code page); nowhere else.
std::string MaskSecrets(std::string text, const std::vector<std::string>& secrets);
// INI lines whose key names a password keep their key only: "Password=********".
std::string MaskPasswordKeys(const std::string& ini);
// JSON string values under a key naming a password become kMask; text that is
// not JSON comes back unchanged.
std::string MaskJsonPasswords(const std::string& json);

// A diagnostic log file's bytes (UTF-16LE, with or without its mark) as UTF-8.
std::string DiagnosticLogToUtf8(const std::string& bytes);
std::string FormatCounters(const LinkCounterSnapshot& counters);
std::string FormatCommTest(const CommTestResult& result);
std::string FormatEvents(const std::vector<EventEntry>& events);

// The bundle's files, name and content, in the order they are stored, every
// one masked already. A file that cannot be read is left out; version.txt
// names it.
std::vector<std::pair<std::string, std::string>> BundleEntries(const BundleContents& contents);

// Writes the bundle as a zip to `zipPath` (checked before anything is read):
// into a new temporary file in the same directory, renamed over the path once
// complete (a symbolic link at the path is replaced, never followed). Empty
// on success, else what went wrong and why.
std::string WriteSupportBundle(const std::string& zipPath, const BundleContents& contents);

}  // namespace kelvora::health
