#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

// Values the LAN page's queries decode; reached as session.Store<LanData>().
struct LanData {
    std::string ptRatioText;               // function 169
    std::string scbCountText, scbBoxText;  // function 36
    int currentProtocol = 0;               // 1 inverter protocol, 2 Modbus (function 131 only)
    int relaySwitch = 0;                   // 0 off, 1 on (functions 171, 173)
    int relayContact = 0;                  // 0 default, 1 normally open, 2 normally closed
    std::string relayRecoveryText;         // steps of 0.5 s
    // The numbers the texts above show.
    int32_t ptRatio = 0;
    int scbCount = 0, scbBox = 0;
    int relayRecovery = 0;
};

// Notices of the connection watch that the LAN and GPRS pages share, so that
// each is given once per run; reached as session.Store<ConnectionNotices>().
struct ConnectionNotices {
    bool failureNoticeShown = false;
};

// The 8-byte record of the OVGR and RPR relays (functions 170 and 172).
struct RelayRecord {
    bool switchOn = false;
    uint8_t contact = 0;         // 0 default, 1 normally open, 2 normally closed
    uint16_t recoverySteps = 0;  // 0.5 s each
    Bytes Encode() const;
};
// The logger reports the recovery time back as a signed 16-bit number, so
// that is the range a value can be set in and read back as itself.
constexpr int64_t kMinRecoverySteps = -32768, kMaxRecoverySteps = 32767;

// "a.b.c.d" with four decimal octets 0-255; false for anything else.
bool ParseDottedQuad(const std::string& text, std::array<uint8_t, 4>& octets);

// Frames of the page's requests, whole (length through checksum). Where the
// logger version picks the code, the caller passes the code.
Bytes BuildSetLanAddresses(const std::array<std::array<uint8_t, 4>, 4>& addresses);
Bytes BuildSetDhcpMode(int mode);
Bytes BuildSetDredMode(int mode);
Bytes BuildSetRcrMode(int mode);
Bytes BuildSetArcbMode(int mode);
Bytes BuildSetHvExportLimit(int mode);
Bytes BuildSetCapacityAndPowerLimit(int32_t capacityW, int32_t limitW, uint8_t inverterType);
Bytes BuildSetCtRatio(int32_t ratio);
Bytes BuildSetPtRatio(int32_t ratio);
Bytes BuildGetHvExportLimit();
Bytes BuildGetPtRatio();
Bytes BuildSetPortDeviceCounts(const std::array<uint8_t, 6>& values);
Bytes BuildSetScbConfig(uint8_t function, uint8_t count, uint8_t box);
Bytes BuildGetScbConfig();
Bytes BuildSetScbProtocol(uint8_t function, int protocol);
Bytes BuildGetScbProtocol(uint8_t function);
Bytes BuildSetOvgrConfig(const RelayRecord& record);
Bytes BuildGetOvgrConfig();
Bytes BuildSetRprConfig(const RelayRecord& record);
Bytes BuildGetRprConfig();

// The same requests sent on the session: 0 success, -1 failure. Sets go
// through SendCommand, reads through QueryCommand (whose decoders fill
// LanData or CoreData).
// Sends the session's networkTexts; a text that is not a dotted quad sends nothing.
int SetLanAddresses(TarnDataLog& session);
int SetDhcpMode(TarnDataLog& session, int mode);  // 1 on, 2 off; updates dhcpEnabled on success
int SetDredMode(TarnDataLog& session, int mode);  // 1 open, 2 close
int SetRcrMode(TarnDataLog& session, int mode);
int SetArcbMode(TarnDataLog& session, int mode);
int SetHvExportLimit(TarnDataLog& session, int mode);  // 1 open, 0 close
int SetCapacityAndPowerLimit(TarnDataLog& session, int32_t capacityW, int32_t limitW, uint8_t inverterType);
int SetCtRatio(TarnDataLog& session, int32_t ratio);
int SetPtRatio(TarnDataLog& session, int32_t ratio);
int GetHvExportLimit(TarnDataLog& session);
int GetPtRatio(TarnDataLog& session);
// used/amount of ports 1, 2, 3 in that order.
int SetPortDeviceCounts(TarnDataLog& session, const std::array<uint8_t, 6>& values);
int SetScbConfig(TarnDataLog& session, uint8_t count, uint8_t box);  // 0x21, version 5 0x25
int GetScbConfig(TarnDataLog& session);
int SetScbProtocol(TarnDataLog& session, int protocol);  // 1 inverter protocol, 2 Modbus; 0x44, version 5 0x82
int GetScbProtocol(TarnDataLog& session);                // 0x53, version 5 0x83
int SetOvgrConfig(TarnDataLog& session, const RelayRecord& record);
int GetOvgrConfig(TarnDataLog& session);
int SetRprConfig(TarnDataLog& session, const RelayRecord& record);
int GetRprConfig(TarnDataLog& session);

}  // namespace kelvora
