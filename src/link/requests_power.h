#pragma once
#include <cstdint>
#include <string>

#include "link/frame.h"
#include "link/function_codes.h"

namespace kelvora {

class TarnDataLog;

// What the power settings page's queries decode; reach it as
// session.Store<PowerData>(). Each text is what the page shows; the number
// beside it is the value it was made from, for readers that compute.
struct PowerData {
    std::string ctText;            // 0x46
    std::string powerFactorText;   // 0x46, "%.2f"
    std::string feedbackText;      // 0x48, "%.2f"
    std::string capacityText;      // 0xBE, kW
    std::string limitCurrentText;  // 0xBE, A, "%f"
    std::string timeoutText;       // 0xC2, seconds
    uint32_t ct = 0;
    double powerFactor = 0;
    double feedback = 0;
    uint32_t capacityKw = 0;
    double limitCurrent = 0;  // the logger's single, exact (the text keeps six decimals)
    uint16_t timeoutSeconds = 0;
    uint8_t environment = 0;    // 0xBE: 1 low-voltage, 2 high-voltage
    uint8_t wiring = 0;         // 0xC0: 0 single-phase, 1 three-wire three-phase, 2 three-wire four-phase
    uint8_t timeoutEnable = 0;  // 0xC2
};

// Sub-commands and switch values of the page's payloads; the function codes
// are in link/function_codes.h.
namespace power {
constexpr uint8_t kCtSet = 0x01;  // sub-commands of 0x46
constexpr uint8_t kCtGet = 0x02;
constexpr uint8_t kCompensationOn = 0x01;  // modes of 0x47
constexpr uint8_t kCompensationOff = 0x02;
constexpr uint8_t kEnvironmentLow = 1;
constexpr uint8_t kEnvironmentHigh = 2;
}  // namespace power

// Frames of the page's requests, whole (length through checksum).
Bytes BuildSetActivePower(int percent);
Bytes BuildSetPowerFactorOutput(int code);
Bytes BuildSetCtAndPowerFactor(uint32_t ct, int code);
Bytes BuildGetCtAndPowerFactor();
Bytes BuildSetPowerCompensation(uint8_t mode);
Bytes BuildGetPowerFactorFeedback();
// The limit current travels least significant byte first, unlike the rest.
Bytes BuildSetUkSafety(uint32_t capacityKw, float limitCurrent, uint8_t environment);
Bytes BuildResetCls();
Bytes BuildGetUkSafety();
Bytes BuildSetMeterWiring(uint8_t mode);
Bytes BuildGetMeterWiring();
Bytes BuildSetCommTimeout(uint16_t seconds, uint8_t enable);
Bytes BuildGetCommTimeout();

// The same requests sent on the session: 0 success, -1 failure. Sets go
// through SendCommand, reads through QueryCommand (whose decoders fill
// PowerData).
int SetActivePower(TarnDataLog& session, int percent);
int SetPowerFactorOutput(TarnDataLog& session, int code);
int SetCtAndPowerFactor(TarnDataLog& session, uint32_t ct, int code);
int GetCtAndPowerFactor(TarnDataLog& session);
int SetPowerCompensation(TarnDataLog& session, uint8_t mode);
int GetPowerFactorFeedback(TarnDataLog& session);
int SetUkSafety(TarnDataLog& session, uint32_t capacityKw, float limitCurrent, uint8_t environment);
int ResetCls(TarnDataLog& session);
int GetUkSafety(TarnDataLog& session);
int SetMeterWiring(TarnDataLog& session, uint8_t mode);
int GetMeterWiring(TarnDataLog& session);
int SetCommTimeout(TarnDataLog& session, uint16_t seconds, uint8_t enable);
int GetCommTimeout(TarnDataLog& session);

}  // namespace kelvora
