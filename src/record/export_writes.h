#pragma once
#include <cstdint>
#include <string>

#include "record/write_result.h"

// The grid export functions of the LAN page (DRED, ARCB, RCR, the
// high-voltage export limit), the CT and PT ratios, the installed capacity
// with its upper power limit, and the power settings page's compensation
// switch: each switch with the checks and queries that must come before it,
// shared by the pages, the restore of a snapshot and the command line. The
// session's CoreData flags follow each outcome as the pages expect them.
namespace kelvora {

class TarnDataLog;

namespace export_writes {

// The serial number's first two digits below 24: a logger without DRED and RCR.
bool SerialBelow24(const std::string& serial);
// The capacity guards compare the single-precision reading with 0.000001.
bool CapacityTooSmall(float kw);
// kW to W, truncated toward zero, held at the ends of the 32-bit range.
int32_t KilowattsToWatts(double kw);
// A power limit above the installed capacity limits nothing and is mostly a
// slip of the keyboard (2527 typed for 25.27). Compared as typed.
bool LimitAboveCapacity(double capacityKw, double limitKw);

// A switch's outcome; `capacityRead` when the installed capacity, CT ratio
// and upper limit texts in CoreData were read afresh on the way (the page
// shows them, even when the switch was then refused).
struct SwitchOutcome {
    WriteResult written;
    bool capacityRead = false;
};

// Opening needs an identified logger of series 24 or later, a readable
// export state with RCR off, and a readable capacity above zero with a CT
// ratio of at least 1.
SwitchOutcome SwitchDred(TarnDataLog& session, bool on);
// Opening needs an identified logger and a readable capacity above zero with a CT ratio of at least 1.
SwitchOutcome SwitchArcb(TarnDataLog& session, bool on);
// Opening needs an identified logger of series 24 or later.
WriteResult SwitchRcr(TarnDataLog& session, bool on);
WriteResult SwitchHvExportLimit(TarnDataLog& session, bool on);
// Opening is refused while DRED, ARCB or RCR is on (as last known or as the
// logger reports it now), while it is already on, or when the CT ratio or
// power factor the logger holds is outside what compensation takes.
// `targetRead` tells that the CT and power factor texts in PowerData are fresh.
struct CompensationOutcome {
    WriteResult written;
    bool targetRead = false;
};
// Only the refusals that need no request: what the session already knows.
const char* CompensationExcluded(TarnDataLog& session);
CompensationOutcome SwitchCompensation(TarnDataLog& session, bool on);

// Ratios above zero, within the signed 32 bits they travel in. These three
// leave the session's texts to the caller, which keeps what was typed.
WriteResult WriteCtRatio(TarnDataLog& session, int64_t ratio);
WriteResult WritePtRatio(TarnDataLog& session, int64_t ratio);
// kW as typed (the capacity narrowed to single precision first: 1.005 kW
// goes out as 1004 W); phases 1 single-phase, 2 three-phase.
WriteResult WriteCapacityAndLimit(TarnDataLog& session, double capacityKw, double limitKw, int phases);

inline constexpr WriteEvents kOpenDred{{"Open DRED Function Successfully!(Only for Australia and New Zealand)",
                                        "打开DRED功能成功!(仅适用澳大利亚和新西兰)"},
                                       {"Open DRED Function Unsuccessfully!", "打开DRED功能失败!"}};
inline constexpr WriteEvents kCloseDred{{"Close DRED Function Successfully!", "关闭DRED功能成功!"},
                                        {"Close DRED Function Unsuccessfully!", "关闭DRED功能失败!"}};
inline constexpr WriteEvents kOpenRcr{
    {"Open RCR Function Successfully!(Only for Germany)", "打开RCR功能成功!(仅适用德国)"},
    {"Open RCR Function Unsuccessfully!", "打开RCR功能失败!"}};
inline constexpr WriteEvents kCloseRcr{{"Close RCR Function Successfully!", "关闭RCR功能成功!"},
                                       {"Close RCR Function Unsuccessfully!", "关闭RCR功能失败!"}};
inline constexpr WriteEvents kOpenArcb{{"Open ARCB Function Successfully!", "打开ARCB功能成功!"},
                                       {"Open ARCB Function Unsuccessfully!", "打开ARCB功能失败!"}};
inline constexpr WriteEvents kCloseArcb{{"Close ARCB Function Successfully!", "关闭ARCB功能成功!"},
                                        {"Close ARCB Function Unsuccessfully!", "关闭ARCB功能失败!"}};
inline constexpr WriteEvents kOpenHv{
    {"Open High voltage export power limit Function Successfully!", "打开高压防逆流功能成功!"},
    {"Open High voltage export power limit Function Unsuccessfully!", "打开高压防逆流功能失败!"}};
inline constexpr WriteEvents kCloseHv{
    {"Close HIGH_TPRESSURE_BACKFLOW Function Successfully!", "关闭高压防逆流功能成功!"},
    {"Close HIGH_TPRESSURE_BACKFLOW Function Unsuccessfully!", "关闭高压防逆流功能失败!"}};
inline constexpr WriteEvents kOpenCompensation{
    {"Open Power Compensation Function Successfully!", "打开功率补偿功能成功!"},
    {"Open Power Compensation Function Unsuccessfully!", "打开功率补偿功能失败!"}};
inline constexpr WriteEvents kCloseCompensation{
    {"Close Power Compensation Function Successfully!", "关闭功率补偿功能成功!"},
    {"Close Power Compensation Function Unsuccessfully!", "关闭功率补偿功能失败!"}};
inline constexpr WriteEvents kCtRatio{{"Set Ratio of CT Successfully!", "设置CT电流比率成功!"},
                                      {"Set Ratio of CT unsuccessfully!", "设置CT电流比率失败!"}};
inline constexpr WriteEvents kPtRatio{{"Set Ratio of PT Successfully!", "设置PT电压比率成功!"},
                                      {"Set Ratio of PT unsuccessfully!", "设置PT电压比率失败!"}};
inline constexpr WriteEvents kCapacity{
    {"Set Install Capacity And UpperPower Successfully!", "设置装机容量和上行功率成功!"},
    {"Set  Install Capacity And UpperPower Unsuccessfully!", "设置装机容量和上行功率失败!"}};

}  // namespace export_writes
}  // namespace kelvora
