/*
 * Checks the remote control page's set points against the page's hints and sends each passing
 * value as one remote control item. Each value goes out as a single command, a scaled set point or
 * a float set point. A value outside its range returns WriteResult::Refuse and sends nothing.
 */
#include "record/remote_writes.h"

#include <cmath>

#include "link/requests_remote.h"

namespace kelvora::remote_writes {

using namespace remote;

// Values 21 to 79, and 0, are refused.
bool PowerFactorInHint(int64_t v) { return (v >= 1 && v <= 20) || (v >= 80 && v <= 100); }

// Round-trips the value through float. The magnitude test comes first, and && stops there, so the
// float is converted back to int64_t only when it lies below 9.0e18, inside the int64_t range. For
// example, 16777216 comes back unchanged and is accepted, while 16777217 becomes 16777216 and is
// refused.
bool ExactInFloat(int64_t v) {
    const float f = static_cast<float>(v);
    return std::fabs(static_cast<double>(f)) < kReactivePowerLimit && static_cast<int64_t>(f) == v;
}

WriteResult WriteSubArraySwitch(TarnDataLog& s, int64_t on) {
    if (on < 0 || on > kMaxSubArraySwitch)
        return WriteResult::Refuse("MSG_REMOTE_SUB_ARRAY_SWITCH", "the sub-array switch is 0 or 1");
    return WriteResult::Sent(
        SetRemoteControlItem(s, kSingleCommand, kSubArraySwitch, RemoteByteValue(static_cast<uint8_t>(on))));
}

WriteResult WriteActivePower(TarnDataLog& s, int64_t kw) {
    if (kw < 0 || kw > kMaxActivePower)
        return WriteResult::Refuse("MSG_REMOTE_ACTIVE_POWER", "the active power must be 0 to 32767");
    return WriteResult::Sent(
        SetRemoteControlItem(s, kScaledSetPoint, kActivePower, RemoteScaledValue(static_cast<int16_t>(kw))));
}

WriteResult WritePercent(TarnDataLog& s, int64_t percent) {
    if (percent < 0 || percent > kMaxPercent)
        return WriteResult::Refuse("MSG_REMOTE_ACTIVE_POWER_PERC", "the active power percentage must be 0 to 110");
    // The logger takes tenths of a percent.
    return WriteResult::Sent(SetRemoteControlItem(s, kFloatSetPoint, kActivePowerPercent,
                                                  RemoteFloatValue(static_cast<float>(percent * 10))));
}

WriteResult WritePowerFactor(TarnDataLog& s, int64_t factor) {
    if (!PowerFactorInHint(factor))
        return WriteResult::Refuse("MSG_REMOTE_POWER_FACTOR", "the power factor must be 1 to 20 or 80 to 100");
    return WriteResult::Sent(
        SetRemoteControlItem(s, kFloatSetPoint, kPowerFactor, RemoteFloatValue(static_cast<float>(factor))));
}

WriteResult WriteReactivePower(TarnDataLog& s, int64_t kvar) {
    if (!ExactInFloat(kvar))
        return WriteResult::Refuse("MSG_REMOTE_REACTIVE_POWER",
                                   "the reactive power must be a whole number a single-precision float holds exactly");
    return WriteResult::Sent(
        SetRemoteControlItem(s, kFloatSetPoint, kReactivePower, RemoteFloatValue(static_cast<float>(kvar))));
}

}  // namespace kelvora::remote_writes
