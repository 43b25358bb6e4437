/*
 * Runs the export-function switches and the ratio and capacity writes against a TarnDataLog
 * session. Each opening runs its refusals in a fixed order: identified logger, serial series,
 * export state, conflicting functions, then fresh capacity or CT and power-factor reads. Each
 * refusal returns WriteResult::Refuse with a message key, and only after all pass is the request
 * sent. The matching CoreData flag is then set from the request's result, where 0 means success
 * for both the Set* requests and the Get* queries. Closing sends its request with no checks.
 */
#include "record/export_writes.h"

#include <cmath>
#include <limits>
#include <optional>

#include "link/TarnDataLog.h"
#include "link/requests_lan.h"
#include "link/requests_power.h"
#include "record/NumberReader.h"
#include "record/power_factor.h"

namespace kelvora::export_writes {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();
// The CT ratio compensation takes when it is switched on: one more than the
// power settings page's Set accepts.
constexpr int64_t kMinCompensationCt = 1, kMaxCompensationCt = 65536;

// A whole number at the start of a serial number; 0 for anything else.
int64_t LoggerWhole(const std::string& text) { return ReadWholeNumber(text).value_or(0); }

void SetDred(TarnDataLog& s, bool on) {
    s.UpdateCore([on](CoreData& c) { c.dredEnabled = on; });
}
void SetArcb(TarnDataLog& s, bool on) {
    s.UpdateCore([on](CoreData& c) { c.arcbEnabled = on; });
}
void SetRcr(TarnDataLog& s, bool on) {
    s.UpdateCore([on](CoreData& c) { c.rcrEnabled = on; });
}
void SetCompensationFlag(TarnDataLog& s, bool on) {
    s.UpdateCore([on](CoreData& c) { c.PowerCompensationFlag = on; });
}

// The capacity read that DRED and ARCB need before they open: nothing when it allows opening.
std::optional<WriteResult> CapacityRefusal(TarnDataLog& s, bool& capacityRead) {
    // A non-zero query result is a failed read and leaves capacityRead false, which is how callers
    // tell a failed read from zero values.
    if (s.GetInstalledCapacity() != 0)
        return WriteResult::Refuse("MSG_GET_CAPACITY_FAIL", "the installed capacity could not be read");
    capacityRead = true;
    const CoreData core = s.Core();
    // The capacity is narrowed to float and checked before the CT ratio in capacityValues[1], so a
    // zero capacity hides a zero ratio.
    if (CapacityTooSmall(static_cast<float>(core.capacityValues[0])))
        return WriteResult::Refuse("MSG_TOTAL_CAPACITY_ZERO", "the installed capacity is zero");
    if (core.capacityValues[1] < 1) return WriteResult::Refuse("MSG_RATIO_CT_ZERO", "the CT ratio is zero");
    return std::nullopt;
}

}  // namespace

// Only the first two characters are read, and anything not a whole number there counts as 0: a
// serial starting "1A" reads as 0, which is below 24.
bool SerialBelow24(const std::string& serial) { return LoggerWhole(serial.substr(0, 2)) < 24; }

// Zero and negative capacities are both too small.
bool CapacityTooSmall(float kw) { return static_cast<double>(kw) <= 0.000001; }

bool LimitAboveCapacity(double capacityKw, double limitKw) { return limitKw > capacityKw; }

// Example: 25.2719 kW is 25271.9, truncated to 25271 W; -0.0015 kW becomes -1 W. NaN gives 0 and
// infinities are held at the limits.
int32_t KilowattsToWatts(double kw) {
    const double w = std::trunc(kw * 1000.0);
    if (std::isnan(w)) return 0;
    if (w >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (w <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(w);
}

SwitchOutcome SwitchDred(TarnDataLog& s, bool on) {
    SwitchOutcome out;
    if (!on) {
        // Mode 2 closes. The flag is cleared on success and stays set when the request failed.
        out.written = WriteResult::Sent(SetDredMode(s, 2));
        SetDred(s, out.written.result != 0);
        return out;
    }
    // Sets the refusal and returns a copy of out; clearDred chooses whether the DRED flag is
    // cleared too.
    auto refuse = [&](const char* key, std::string why, bool clearDred) {
        if (clearDred) SetDred(s, false);
        out.written = WriteResult::Refuse(key, std::move(why));
        return out;
    };
    if (s.SerialNumber().empty()) return refuse("MSG_HARVO_CONNECT", "no logger has identified itself", true);
    if (SerialBelow24(s.SerialNumber())) return refuse("MSG_SUPPORT_DRED", "this logger has no DRED function", true);
    // An unreadable export state clears the RCR flag and leaves the DRED flag as it was.
    if (s.GetExportFunctionState() != 0) {
        SetRcr(s, false);
        return refuse("MSG_GET_RCR_FAIL", "the export state could not be read", false);
    }
    if (s.Core().rcrEnabled) return refuse("MSG_RCR_OPEN", "RCR is on", false);
    if (auto refused = CapacityRefusal(s, out.capacityRead)) {
        // Only a failed read clears the flag; a zero capacity or ratio leaves it.
        if (!out.capacityRead) SetDred(s, false);
        out.written = *refused;
        return out;
    }
    out.written = WriteResult::Sent(SetDredMode(s, 1));
    // Mode 1 opens; the flag is set only when the request returned 0.
    SetDred(s, out.written.result == 0);
    return out;
}

SwitchOutcome SwitchArcb(TarnDataLog& s, bool on) {
    SwitchOutcome out;
    if (!on) {
        out.written = WriteResult::Sent(SetArcbMode(s, 2));
        SetArcb(s, out.written.result != 0);
        return out;
    }
    // Unlike DRED, ARCB has no serial-series, export-state or RCR check before the capacity read.
    if (s.SerialNumber().empty()) {
        SetArcb(s, false);
        out.written = WriteResult::Refuse("MSG_HARVO_CONNECT", "no logger has identified itself");
        return out;
    }
    if (auto refused = CapacityRefusal(s, out.capacityRead)) {
        if (!out.capacityRead) SetArcb(s, false);
        out.written = *refused;
        return out;
    }
    out.written = WriteResult::Sent(SetArcbMode(s, 1));
    SetArcb(s, out.written.result == 0);
    return out;
}

WriteResult SwitchRcr(TarnDataLog& s, bool on) {
    // Only opening has refusals; closing goes straight to mode 2.
    if (on) {
        const bool unknown = s.SerialNumber().empty();
        if (unknown || SerialBelow24(s.SerialNumber())) {
            SetRcr(s, false);
            return unknown ? WriteResult::Refuse("MSG_HARVO_CONNECT", "no logger has identified itself")
                           : WriteResult::Refuse("MSG_SUPPORT_RCR", "this logger has no RCR function");
        }
    }
    const WriteResult written = WriteResult::Sent(SetRcrMode(s, on ? 1 : 2));
    // The flag follows the outcome: opening with result 0 gives true, and failed opening gives
    // false. Closing with result 0 gives false, and failed closing gives true.
    SetRcr(s, (written.result == 0) == on);
    return written;
}

// Sends 1 to open and 0 to close, with no checks and no CoreData flag.
WriteResult SwitchHvExportLimit(TarnDataLog& s, bool on) { return WriteResult::Sent(SetHvExportLimit(s, on ? 1 : 0)); }

// Returns the message key of the first function on, in the order DRED, ARCB, RCR, or nullptr when
// none is on.
const char* CompensationExcluded(TarnDataLog& s) {
    const CoreData core = s.Core();
    return core.dredEnabled   ? "MSG_DRED_OPEN"
           : core.arcbEnabled ? "MSG_ARCB_OPEN"
           : core.rcrEnabled  ? "MSG_RCR_OPEN"
                              : nullptr;
}

CompensationOutcome SwitchCompensation(TarnDataLog& s, bool on) {
    CompensationOutcome out;
    if (!on) {
        out.written = WriteResult::Sent(SetPowerCompensation(s, power::kCompensationOff));
        SetCompensationFlag(s, out.written.result != 0);
        return out;
    }
    auto refuse = [&](const char* key, std::string why) {
        out.written = WriteResult::Refuse(key, std::move(why));
        return out;
    };
    // This first exclusion uses the session's cached flags and leaves the compensation flag
    // untouched.
    if (const char* excluded = CompensationExcluded(s)) return refuse(excluded, "another export function is on");
    if (s.SerialNumber().empty()) {
        SetCompensationFlag(s, false);
        return refuse("MSG_HARVO_CONNECT", "no logger has identified itself");
    }
    if (s.GetExportFunctionState() != 0) {
        SetCompensationFlag(s, false);
        // This refusal carries an empty message key, only the reason text.
        return refuse("", "the export state could not be read");
    }
    // Once more with what the logger has just reported: a function switched
    // on since the last look excludes compensation as well.
    if (const char* excluded = CompensationExcluded(s)) return refuse(excluded, "another export function is on");
    if (s.Core().PowerCompensationFlag) return refuse("MSG_POWER_SETTING_OPEN", "compensation is on already");
    // The CT ratio and power factor are read afresh here; targetRead is set only after this query
    // succeeds.
    if (GetCtAndPowerFactor(s) != 0) {
        SetCompensationFlag(s, false);
        return refuse("MSG_GET_POWER_INFO_FAIL", "the CT ratio and power factor could not be read");
    }
    out.targetRead = true;
    const PowerData data = s.Store<PowerData>().Get();
    const int64_t ct = data.ct;
    // Both ends are inclusive: 1 and 65536 pass, 0 and 65537 are refused.
    if (ct < kMinCompensationCt || ct > kMaxCompensationCt)
        return refuse("MSG_CT_NOT_IN_RANGE", "the logger's CT ratio is outside 1 to 65536");
    // The power factor is narrowed to float before power:: turns it into the percent it checks.
    const float factor = power::NarrowToFloat(data.powerFactor);
    if (!power::CompensationPercentAccepted(power::CompensationPercent(factor)))
        return refuse("MSG_POWER_FACTOR_NOT_IN_RANGE", "the logger's power factor is outside what compensation takes");
    out.written = WriteResult::Sent(SetPowerCompensation(s, power::kCompensationOn));
    SetCompensationFlag(s, out.written.result == 0);
    return out;
}

WriteResult WriteCtRatio(TarnDataLog& s, int64_t ratio) {
    // Zero, negative values and values above INT32_MAX all get this same text. For example,
    // 3000000000 is refused rather than cut down to 32 bits.
    if (ratio <= 0 || ratio > kInt32Max) return WriteResult::Refuse("", "The Ratio of CT Cannot be Zero");
    return WriteResult::Sent(SetCtRatio(s, static_cast<int32_t>(ratio)));
}

WriteResult WritePtRatio(TarnDataLog& s, int64_t ratio) {
    if (ratio <= 0 || ratio > kInt32Max) return WriteResult::Refuse("", "The Ratio of PT Cannot be Zero");
    return WriteResult::Sent(SetPtRatio(s, static_cast<int32_t>(ratio)));
}

WriteResult WriteCapacityAndLimit(TarnDataLog& s, double capacityKw, double limitKw, int phases) {
    // The narrowed capacity is used for the zero check and for the watts sent, but the limit is
    // compared with the capacity as typed.
    const auto capacity = static_cast<float>(capacityKw);
    if (CapacityTooSmall(capacity)) return WriteResult::Refuse("", "The Install Capacity Cannot be Zero");
    if (LimitAboveCapacity(capacityKw, limitKw))
        return WriteResult::Refuse("", "the power limit is above the installed capacity");
    // The phase count is checked last, so it is reported only when the capacity and limit pass.
    if (phases != 1 && phases != 2) return WriteResult::Refuse("", "the inverters must be single- or three-phase");
    return WriteResult::Sent(SetCapacityAndPowerLimit(s, KilowattsToWatts(static_cast<double>(capacity)),
                                                      KilowattsToWatts(limitKw), static_cast<uint8_t>(phases)));
}

}  // namespace kelvora::export_writes
