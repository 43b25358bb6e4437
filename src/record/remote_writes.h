#pragma once
#include <cstdint>

#include "record/write_result.h"

// The remote control page's five set points with their checks, shared by
// the page, the restore of a snapshot and the command line. Each is a
// command the logger forwards to the plant at once.
namespace kelvora {

class TarnDataLog;

namespace remote_writes {

// What the page's hints name; a value outside is refused.
constexpr int64_t kMaxSubArraySwitch = 1;
constexpr int64_t kMaxActivePower = 32767;  // travels as a signed 16-bit number
constexpr int64_t kMaxPercent = 110;
constexpr int64_t kMinPowerFactor = 1, kMaxPowerFactor = 100;  // and only 1~20 or 80~100
constexpr double kReactivePowerLimit = 9.0e18;

// "1~20 80~100".
bool PowerFactorInHint(int64_t v);
// The reactive power travels as a single-precision float: only a whole
// number it holds exactly reaches the logger as typed.
bool ExactInFloat(int64_t v);

WriteResult WriteSubArraySwitch(TarnDataLog& session, int64_t on);
WriteResult WriteActivePower(TarnDataLog& session, int64_t kw);
// Whole percent; the logger takes tenths.
WriteResult WritePercent(TarnDataLog& session, int64_t percent);
WriteResult WritePowerFactor(TarnDataLog& session, int64_t factor);
WriteResult WriteReactivePower(TarnDataLog& session, int64_t kvar);

inline constexpr WriteEvents kSubArrayEvents{{"Set Subarray Swich Successfully!", "设置子阵开关成功!"},
                                             {"Set Subarray Swich unsuccessfully!", "设置子阵开关失败!"}};
inline constexpr WriteEvents kActivePowerEvents{{"Set Active_Power Successfully!", "设置有功功率成功!"},
                                                {"Set Active_Power unsuccessfully!", "设置有功功率失败!"}};
inline constexpr WriteEvents kPercentEvents{{"Set Active_Power Perc Successfully!", "设置有功功率百分比成功!"},
                                            {"Set Active_Power Perc unsuccessfully!", "设置有功功率百分比失败!"}};
inline constexpr WriteEvents kPowerFactorEvents{{"Set Active_Power Factor Successfully!", "设置有功功率因数成功!"},
                                                {"Set Active_Power Factor unsuccessfully!", "设置有功功率因数失败!"}};
inline constexpr WriteEvents kReactivePowerEvents{{"Set Reactive Power Successfully!", "设置无功功率成功!"},
                                                  {"Set Reactive Power unsuccessfully!", "设置无功功率失败!"}};

}  // namespace remote_writes
}  // namespace kelvora
