#pragma once
#include <cstdint>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

// What the remote control read (177) decodes: remoteControlTexts, in the
// page's row order; reach them as session.Store<RemoteControlData>().
struct RemoteControlData {
    std::string remoteControlTexts[5];  // sub-array switch, active power, percentage, power factor, reactive power
    // The values the texts show, exact: the last three are the logger's
    // singles, which the texts round to one decimal.
    double remoteControlValues[5] = {};
};

// The five commands: the logger forwards them to its telecontrol side as
// that side's command types and object addresses.
namespace remote {
constexpr uint8_t kSingleCommand = 45;   // one byte
constexpr uint8_t kScaledSetPoint = 49;  // 16-bit, least significant byte first
constexpr uint8_t kFloatSetPoint = 50;   // single-precision float, least significant byte first
constexpr uint16_t kSubArraySwitch = 0x6003;
constexpr uint16_t kActivePower = 0x6201;
constexpr uint16_t kActivePowerPercent = 0x6202;  // carries the percentage x 10
constexpr uint16_t kPowerFactor = 0x6203;
constexpr uint16_t kReactivePower = 0x6204;
// The answer to 177: switch byte, 16-bit power, three floats.
constexpr size_t kValuesPayloadSize = 15;
}  // namespace remote

// The value bytes of the three command types.
Bytes RemoteByteValue(uint8_t value);
Bytes RemoteScaledValue(int16_t value);
Bytes RemoteFloatValue(float value);

// Frames, whole: type, address (big-endian), value bytes. With 1, 2 or 4
// value bytes the frame is 11, 12 or 14 bytes long.
Bytes BuildSetRemoteControlItem(uint8_t type, uint16_t address, const Bytes& value);
Bytes BuildGetRemoteControlValues();

// 0 success, -1 failure.
int SetRemoteControlItem(TarnDataLog& session, uint8_t type, uint16_t address, const Bytes& value);
// An answer too short for its 15 bytes fails and keeps the texts read before.
int GetRemoteControlValues(TarnDataLog& session);

}  // namespace kelvora
