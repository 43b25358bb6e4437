#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

// What the signal check (54) decodes; reach it as session.Store<GprsData>().
struct GprsData {
    int signalLevel = 0;
};

namespace gprs {
// Each text of the APN request carries its length in one byte.
constexpr size_t kMaxTextBytes = 255;
// The logger reports this level for the level 21.
constexpr uint8_t kReportedLevel41 = 41;
constexpr int kStoredLevelFor41 = 21;
}  // namespace gprs

// A text as the APN request carries it: in the wire's code page, at most
// 255 bytes. Nothing when the text cannot be converted or is too long.
std::optional<std::string> ApnWireText(const std::string& text);

// Frames, whole. The texts are wire bytes (ApnWireText), each AA 55, its
// length and its bytes; the frame is the three lengths + 16 bytes long.
Bytes BuildSetApnConfig(const std::string& apn, const std::string& user, const std::string& password);
Bytes BuildGetSignalIntensity();

// Sends the session's apnTexts: 0 success, -1 failure. A text that
// ApnWireText refuses sends nothing and fails.
int SetApnConfig(TarnDataLog& session);
// Reads the signal level into GprsData; 0 success, -1 failure.
int GetSignalIntensity(TarnDataLog& session);

}  // namespace kelvora
