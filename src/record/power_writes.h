#pragma once
#include <cstdint>

#include "record/write_result.h"

// The power settings page's writes with their checks, shared by the page,
// the restore of a snapshot and the command line: one place decides what
// may be sent.
namespace kelvora {

class TarnDataLog;

namespace power_writes {

// The ranges of the typed values.
constexpr int64_t kMinActivePower = 0, kMaxActivePower = 100;
constexpr int64_t kMinCt = 1, kMaxCt = 65535;
constexpr int64_t kMinTimeout = 2, kMaxTimeout = 600;
constexpr int64_t kMaxCapacityKw = 4294967295;
constexpr int64_t kMaxWiring = 2;  // 0 single-phase, 1 three-wire three-phase, 2 three-wire four-phase

WriteResult WriteActivePower(TarnDataLog& session, int64_t percent);
// The factor as typed; its narrowing to single precision and its rules are power_factor.h's.
WriteResult WritePfOutput(TarnDataLog& session, double factor);
WriteResult WriteCompensationTarget(TarnDataLog& session, int64_t ct, double factor);
// environment: power::kEnvironmentLow or kEnvironmentHigh.
WriteResult WriteUkSafety(TarnDataLog& session, int64_t capacityKw, double limitCurrent, uint8_t environment);
WriteResult WriteMeterWiring(TarnDataLog& session, int64_t mode);
WriteResult WriteCommTimeout(TarnDataLog& session, int64_t seconds, bool enable);

inline constexpr WriteEvents kActivePowerEvents{{"Set Active Power Successfully!", "设置有功功率成功!"},
                                                {"Set Active Power unsuccessfully!", "设置有功功率失败!"}};
inline constexpr WriteEvents kPfOutputEvents{{"Set PF OutPut Successfully!", "设置PF输出成功!"},
                                             {"Set PF OutPut unsuccessfully!", "设置PF输出失败!"}};
inline constexpr WriteEvents kCompensationEvents{{"Set CT and Power Factor Successfully!", "设置CT和功率因素成功!"},
                                                 {"Set CT and Power Factor unsuccessfully!", "设置CT和功率因素失败!"}};
inline constexpr WriteEvents kUkSafetyEvents{{"Set UK Safety Regulations Successfully!", "设置英国安规成功!"},
                                             {"Set UK Safety Regulations unsuccessfully!", "设置英国安规失败!"}};
inline constexpr WriteEvents kWiringEvents{{"Set Meter Wiring Method Successfully!", "设置电表接线方式成功!"},
                                           {"Set  Meter Wiring Method Unsuccessfully!", "设置电表接线方式失败!"}};
inline constexpr WriteEvents kTimeoutEvents{{"Set Communication Timeout Successfully!", "设置通讯超时成功!"},
                                            {"Set  Communication Timeout Unsuccessfully!", "设置通讯超时失败!"}};

}  // namespace power_writes
}  // namespace kelvora
