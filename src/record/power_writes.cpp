/*
 * Checks each typed value of the power settings page against its range and sends it only when it
 * passes. A passing value goes out through the matching link request, whose outcome is wrapped in
 * WriteResult::Sent. A failing check returns WriteResult::Refuse with a message key and English
 * text, and nothing reaches the logger. A power factor is narrowed to single precision before it
 * is checked, so the value checked is the value encoded.
 */
#include "record/power_writes.h"

#include <cmath>

#include "link/requests_power.h"
#include "record/NumberReader.h"
#include "record/power_factor.h"

namespace kelvora::power_writes {

namespace {
// Inclusive at both ends. Every integer check below uses it, so a negative value fails any range
// whose low end is 0 or more.
bool Within(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
}  // namespace

WriteResult WriteActivePower(TarnDataLog& session, int64_t percent) {
    if (!Within(percent, kMinActivePower, kMaxActivePower))
        return WriteResult::Refuse("MSG_ACTIVE_POWER", "active power must be 0 to 100 %");
    // The cast to int happens only after the check, so it always lies within 0 to 100.
    return WriteResult::Sent(SetActivePower(session, static_cast<int>(percent)));
}

WriteResult WritePfOutput(TarnDataLog& session, double factor) {
    // Narrowing first makes PfOutputAccepted and PfOutputCode see the same float the page would
    // hold. For example, 0.95 is sent as 95, and -0.9 as -90 + 100 = 10.
    const float p = power::NarrowToFloat(factor);
    if (!power::PfOutputAccepted(p))
        return WriteResult::Refuse("MSG_PF_OUTPUT", "power factor output must be -0.99 to -0.8 or 0.8 to 1");
    return WriteResult::Sent(SetPowerFactorOutput(session, power::PfOutputCode(p)));
}

WriteResult WriteCompensationTarget(TarnDataLog& session, int64_t ct, double factor) {
    // The CT ratio is checked first, and both refusals share the key MSG_REACTIVEPOWER.
    if (!Within(ct, kMinCt, kMaxCt)) return WriteResult::Refuse("MSG_REACTIVEPOWER", "CT ratio must be 1 to 65535");
    // For example, 0.95 becomes percent 95 and code 95, while -0.95 becomes percent -95 and code
    // -95 + 100 = 5.
    const int percent = power::CompensationPercent(power::NarrowToFloat(factor));
    if (!power::CompensationPercentAccepted(percent))
        return WriteResult::Refuse("MSG_REACTIVEPOWER", "power factor must be -0.99 to -0.9 or 0.9 to 1");
    return WriteResult::Sent(SetCtAndPowerFactor(session, static_cast<uint32_t>(ct), power::CompensationCode(percent)));
}

WriteResult WriteUkSafety(TarnDataLog& session, int64_t capacityKw, double limitCurrent, uint8_t environment) {
    if (!Within(capacityKw, 0, kMaxCapacityKw))
        return WriteResult::Refuse("", "installed capacity must be 0 to 4294967295 kW");
    // A NaN or an infinity fails isfinite before the magnitude test, so only a finite value within
    // kSingleLimit reaches the float cast.
    if (!std::isfinite(limitCurrent) || std::fabs(limitCurrent) > kSingleLimit)
        return WriteResult::Refuse("", "limit current does not fit a single-precision number");
    if (environment != power::kEnvironmentLow && environment != power::kEnvironmentHigh)
        return WriteResult::Refuse("", "environment must be 1 (low-voltage) or 2 (high-voltage)");
    return WriteResult::Sent(
        SetUkSafety(session, static_cast<uint32_t>(capacityKw), static_cast<float>(limitCurrent), environment));
}

WriteResult WriteMeterWiring(TarnDataLog& session, int64_t mode) {
    if (!Within(mode, 0, kMaxWiring)) return WriteResult::Refuse("", "meter wiring must be 0, 1 or 2");
    return WriteResult::Sent(SetMeterWiring(session, static_cast<uint8_t>(mode)));
}

WriteResult WriteCommTimeout(TarnDataLog& session, int64_t seconds, bool enable) {
    if (!Within(seconds, kMinTimeout, kMaxTimeout))
        return WriteResult::Refuse("MSG_TIME_OUT", "communication timeout must be 2 to 600 s");
    // The enable flag travels as 1 or 0 after the seconds. Seconds of 2 to 600 fit the uint16_t.
    return WriteResult::Sent(SetCommTimeout(session, static_cast<uint16_t>(seconds), enable ? 1 : 0));
}

}  // namespace kelvora::power_writes
