#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "link/frame.h"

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
};

// Notices of the connection watch that the LAN and GPRS pages share, so that
// each is given once per run; reached as session.Store<ConnectionNotices>().
struct ConnectionNotices {
    bool failureNoticeShown = false;
};

// Function codes of the LAN page.
namespace lanfn {
constexpr uint8_t kSetLanAddresses = 2;
constexpr uint8_t kSetDhcpMode = 22;
constexpr uint8_t kSetCtRatio = 29;
constexpr uint8_t kSetPortDeviceCounts = 33;
constexpr uint8_t kSetScbConfig = 33;
constexpr uint8_t kGetScbConfig = 36;
constexpr uint8_t kSetScbConfigV5 = 37;
constexpr uint8_t kSetRcrMode = 40;
constexpr uint8_t kSetDredMode = 51;
constexpr uint8_t kSetArcbMode = 64;
constexpr uint8_t kSetCapacityAndPowerLimit = 66;
constexpr uint8_t kSetScbProtocol = 68;
constexpr uint8_t kGetScbProtocol = 83;
constexpr uint8_t kSetScbProtocolV5 = 130;
constexpr uint8_t kGetScbProtocolV5 = 131;
constexpr uint8_t kSetHvExportLimit = 166;
constexpr uint8_t kGetHvExportLimit = 167;
constexpr uint8_t kSetPtRatio = 168;
constexpr uint8_t kGetPtRatio = 169;
constexpr uint8_t kSetOvgrConfig = 170;
constexpr uint8_t kGetOvgrConfig = 171;
constexpr uint8_t kSetRprConfig = 172;
constexpr uint8_t kGetRprConfig = 173;
}  // namespace lanfn

// The 8-byte record of the OVGR and RPR relays (functions 170 and 172).
struct RelayRecord {
    bool switchOn = false;
    uint8_t contact = 0;         // 0 default, 1 normally open, 2 normally closed
    uint16_t recoverySteps = 0;  // 0.5 s each
    Bytes Encode() const;
};

// "a.b.c.d" with four decimal octets 0-255; false for anything else.
bool ParseDottedQuad(const std::string& text, std::array<uint8_t, 4>& octets);

// --- request builders: 0 success, -1 failure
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
int SetScbConfig(TarnDataLog& session, uint8_t count, uint8_t box);
int GetScbConfig(TarnDataLog& session);
int SetScbProtocol(TarnDataLog& session, int protocol);  // 1 inverter protocol, 2 Modbus
int GetScbProtocol(TarnDataLog& session);
int SetOvgrConfig(TarnDataLog& session, const RelayRecord& record);
int GetOvgrConfig(TarnDataLog& session);
int SetRprConfig(TarnDataLog& session, const RelayRecord& record);
int GetRprConfig(TarnDataLog& session);

}  // namespace kelvora
