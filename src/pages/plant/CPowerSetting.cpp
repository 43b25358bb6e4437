/*
 * Handles the plant power settings page: each of its eight edits is bound to a string member, each
 * button to one handler, and one message from the LAN page to OnLanMessage. A Set handler pulls
 * the edits into the members with UpdateData(true), parses its member against a NumberField,
 * passes the value to a power_writes or export_writes call and hands the result to Report. A Read
 * handler calls a request that fills the session's PowerData store; on result 0 it copies the
 * store's texts into the members and pushes only those edits with ShowFields. The compensation
 * check box is re-synced from the session's flag after each switch attempt, and a restore of
 * settings groups replays the matching Read handlers.
 */
#include "pages/plant/CPowerSetting.h"

#include <initializer_list>
#include <iterator>
#include <utility>

#include "link/TarnDataLog.h"
#include "link/requests_power.h"
#include "record/NumberReader.h"
#include "record/export_writes.h"
#include "record/power_factor.h"
#include "record/power_writes.h"

namespace kelvora {

namespace {

// Active power, PF output and the whole compensation section.
constexpr ControlId kCompensationGroup[] = {1281, 1205, 1272, 1276, 1000, 1282, 1206, 1273, 1001, 1251, 1284,
                                            1207, 1285, 1208, 1275, 1002, 1003, 1283, 1209, 1004, 1286};

// The typed fields. Where the page has a range message, that message
// refuses a text that is no number too.
constexpr NumberField kActivePowerField{"IDC_STATIC_REAL_POWER1", power_writes::kMinActivePower,
                                        power_writes::kMaxActivePower, "MSG_ACTIVE_POWER"};
// The factors' own rules (power_factor.h) judge the value.
constexpr NumberField kPfOutputField{"IDC_STATIC_PF_OUT1", -1e9, 1e9, "MSG_PF_OUTPUT"};
// Shares its message key with kPfField, so an out-of-range CT and a refused factor text show the
// same message.
constexpr NumberField kCtField{"IDC_STATIC_CT_POWER", power_writes::kMinCt, power_writes::kMaxCt, "MSG_REACTIVEPOWER"};
// As with the PF output, the ±1e9 bounds let ReadTypedDecimal refuse only text that is no number;
// the target factor's note in the template, [-0.99,-0.9]U[0.9,1], is left to the write to enforce.
constexpr NumberField kPfField{"IDC_STATIC_POWER_FACTOR", -1e9, 1e9, "MSG_REACTIVEPOWER"};
// The template's note next to this edit reads 2~600S; the bounds used here are power_writes'
// kMinTimeout and kMaxTimeout.
constexpr NumberField kTimeoutField{"IDC_STATIC_Timeout_Time", power_writes::kMinTimeout, power_writes::kMaxTimeout,
                                    "MSG_TIME_OUT"};
// No range of the page's own: the logger judges these values, which travel
// as an unsigned 32-bit number and a single-precision float.
constexpr NumberField kCapacityField{"IDC_STATIC_Installed_capacity", 0, power_writes::kMaxCapacityKw};
// The range is symmetric, so a negative current down to -kSingleLimit passes this check.
constexpr NumberField kLimitCurrentField{"IDC_STATIC_Limit_Current", -kSingleLimit, kSingleLimit};

}  // namespace

// The Set handlers parse these members after UpdateData(true); the Read handlers fill them and
// push them back through ShowFields.
CPowerSetting::CPowerSetting(PageContext& context) : Page(context, kTemplateId) {
    // Edits 1205 to 1211, then 1212.
    BindText(kActivePowerEdit, &activePowerText_);
    BindText(kPfOutputEdit, &pfOutputText_);
    BindText(kCtEdit, &ctText_);
    BindText(kPfEdit, &pfText_);
    BindText(kPfFeedbackEdit, &pfFeedbackText_);
    BindText(kCapacityEdit, &capacityText_);
    BindText(kLimitCurrentEdit, &limitCurrentText_);
    BindText(kTimeoutEdit, &timeoutText_);

    // kCompensationCheck is a check box, so its handler acts on the tick the click has just set,
    // not on a typed value.
    OnClick(kSetActivePower, [this] { OnSetActivePower(); });
    OnClick(kSetPfOutput, [this] { OnSetPfOutput(); });
    OnClick(kSetCtAndPf, [this] { OnSetCtAndPowerFactor(); });
    OnClick(kReadCtAndPf, [this] { OnReadCtAndPowerFactor(); });
    OnClick(kReadFeedback, [this] { OnReadFeedback(); });
    OnClick(kCompensationCheck, [this] { OnCompensationSwitch(); });
    OnClick(kSetUkSafety, [this] { OnSetUkSafety(); });
    OnClick(kReadUkSafety, [this] { OnReadUkSafety(); });
    OnClick(kResetCls, [this] { OnResetCls(); });
    OnClick(kSetWiring, [this] { OnSetWiring(); });
    OnClick(kReadWiring, [this] { OnReadWiring(); });
    OnClick(kSetTimeout, [this] { OnSetTimeout(); });
    OnClick(kReadTimeout, [this] { OnReadTimeout(); });

    // Any nonzero argument counts as on; for example, an argument of 5 with SetSwitch ticks the
    // box.
    OnMessage(kMsgLanToPower, [this](uintptr_t action, intptr_t argument) {
        return OnLanMessage(static_cast<LanToPower>(action), argument != 0);
    });
}

void CPowerSetting::OnInitDialog() {
    ApplyLanguage();
    // Usable once the LAN page reports a live connection.
    EnableCompensationGroup(false);
    // Pushes the bound members into the edits.
    UpdateData(false);
}

void CPowerSetting::ApplyLanguage() { RelabelControls(); }

// What a restore wrote is read again, as the page's own Read buttons read it.
void CPowerSetting::OnGroupsRestored(const std::vector<std::string>& groups) {
    // Active power, PF output and the feedback value belong to no restore group here, so a restore
    // never re-reads them.
    if (Restored(groups, "compensation")) OnReadCtAndPowerFactor();
    if (Restored(groups, "uk_safety")) OnReadUkSafety();
    if (Restored(groups, "meter_wiring")) OnReadWiring();
    if (Restored(groups, "comm_timeout")) OnReadTimeout();
}

void CPowerSetting::EnableCompensationGroup(bool enable) {
    // The list covers every label, edit and button in the rows of the left column's three
    // sections, check box 1251 included, but not their group boxes or title bars.
    for (ControlId id : kCompensationGroup) View().Enable(id, enable);
}

// An action outside the three cases changes nothing.
long CPowerSetting::OnLanMessage(LanToPower action, bool on) {
    switch (action) {
        case LanToPower::SetSwitch:
            SetChecked(kCompensationCheck, on);
            break;
        case LanToPower::EnableGroup:
            EnableCompensationGroup(on);
            break;
        case LanToPower::EnableSwitch:
            View().Enable(kCompensationCheck, on);
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- helpers

void CPowerSetting::Report(const WriteResult& written, const WriteEvents& events) {
    // A refused write sends nothing and logs no event; messageKey must point to a string even when
    // it is empty, since it is dereferenced, and an empty key shows no message.
    if (written.refused) {
        // The typed fields' own checks come first; this is the factors' verdict.
        if (*written.messageKey) ShowMessageByKey(written.messageKey);
        return;
    }
    // The result code decides whether the success or the failure pair is logged.
    LogOutcome(written.result, events.success, events.failure);
}

// Read from the session's core rather than from the page, so it reflects what the session last
// recorded and not the box's current tick.
bool CPowerSetting::CompensationFlag() const { return Session().Core().PowerCompensationFlag; }

void CPowerSetting::ShowFields(std::initializer_list<ControlId> ids) {
    // Only these: what was typed into the other fields and not yet Set stays.
    const std::pair<ControlId, const std::string*> texts[] = {{kActivePowerEdit, &activePowerText_},
                                                              {kPfOutputEdit, &pfOutputText_},
                                                              {kCtEdit, &ctText_},
                                                              {kPfEdit, &pfText_},
                                                              {kPfFeedbackEdit, &pfFeedbackText_},
                                                              {kCapacityEdit, &capacityText_},
                                                              {kLimitCurrentEdit, &limitCurrentText_},
                                                              {kTimeoutEdit, &timeoutText_}};
    // For each requested id, the loop scans the eight-entry table. For example, {kCtEdit, kPfEdit}
    // writes ctText_ into 1207 and pfText_ into 1208 and leaves 1205 untouched; an id that is not
    // in the table is ignored.
    for (ControlId id : ids)
        for (const auto& [edit, text] : texts)
            if (edit == id) View().SetText(id, *text);
}

void CPowerSetting::ShowCompensationFlag() { SetChecked(kCompensationCheck, CompensationFlag()); }

// ---------------------------------------------------------------- active power and PF output

void CPowerSetting::OnSetActivePower() {
    UpdateData(true);
    // The range note's caption says 0~110; the logger takes 0 to 100.
    const auto percent = ReadTypedWhole(activePowerText_, kActivePowerField);
    // An empty result means the field refused the text, so nothing is written.
    if (!percent) return;
    Report(power_writes::WriteActivePower(Session(), *percent), power_writes::kActivePowerEvents);
}

void CPowerSetting::OnSetPfOutput() {
    UpdateData(true);
    const auto typed = ReadTypedDecimal(pfOutputText_, kPfOutputField);
    if (!typed) return;
    Report(power_writes::WritePfOutput(Session(), *typed), power_writes::kPfOutputEvents);
}

// ---------------------------------------------------------------- compensation

void CPowerSetting::OnSetCtAndPowerFactor() {
    UpdateData(true);
    // The CT is parsed before the factor, so a refused CT stops the handler before the factor text
    // is looked at, and at most one message shows.
    const auto ct = ReadTypedWhole(ctText_, kCtField);
    if (!ct) return;
    const auto factor = ReadTypedDecimal(pfText_, kPfField);
    if (!factor) return;
    Report(power_writes::WriteCompensationTarget(Session(), *ct, *factor), power_writes::kCompensationEvents);
}

void CPowerSetting::OnReadCtAndPowerFactor() {
    // Only a result of 0 copies the store's texts; on any other result the edits keep what was
    // typed, and only the failure pair is logged.
    const int result = GetCtAndPowerFactor(Session());
    if (result == 0) {
        const PowerData data = Session().Store<PowerData>().Get();
        ctText_ = data.ctText;
        pfText_ = data.powerFactorText;
        ShowFields({kCtEdit, kPfEdit});
    }
    LogOutcome(result, {"Get CT Rate and Power Factor Data Successfully!", "获取CT比率和功率因素数据成功!"},
               {"Get CT Rate and Power Factor Data unsuccessfully!", "获取CT比率和功率因素数据失败!"});
}

void CPowerSetting::OnReadFeedback() {
    // The feedback edit is read-only in the layout, so this handler is the only way its text
    // changes.
    const int result = GetPowerFactorFeedback(Session());
    if (result == 0) {
        pfFeedbackText_ = Session().Store<PowerData>().Get().feedbackText;
        ShowFields({kPfFeedbackEdit});
    }
    LogOutcome(result, {"Get grid power factor feedback value Successfully!", "获取并网点功率因素反馈值成功!"},
               {"Get grid power factor feedback value unsuccessfully!", "获取并网点功率因素反馈值失败!"});
}

void CPowerSetting::OnCompensationSwitch() {
    // Refreshes the members first; Checked then gives the state the click left the box in.
    UpdateData(true);
    if (Checked(kCompensationCheck))
        SwitchCompensationOn();
    else
        SwitchCompensationOff();
}

void CPowerSetting::SwitchCompensationOn() {
    // Compensation excludes the other export functions; the box keeps the
    // user's tick on these refusals.
    if (const char* excluded = export_writes::CompensationExcluded(Session())) return ShowMessageByKey(excluded);

    // The LAN page hears of the switch before the write is attempted, so it is told even when the
    // write is later refused.
    Windows().TellLan(PowerToLan::SwitchingOn);

    const export_writes::CompensationOutcome out = export_writes::SwitchCompensation(Session(), true);
    // The CT and PF texts read during the switch are shown even if the write that follows is
    // refused.
    if (out.targetRead) {
        const PowerData data = Session().Store<PowerData>().Get();
        ctText_ = data.ctText;
        pfText_ = data.powerFactorText;
        ShowFields({kCtEdit, kPfEdit});
    }
    const WriteResult& written = out.written;
    if (written.refused) {
        // Compares the characters through string_view, since messageKey is a const char* and == on
        // the raw pointers would compare addresses.
        if (std::string_view(written.messageKey) == "MSG_POWER_SETTING_OPEN") {
            // On this refusal the members, including the CT and PF texts just read, go back into
            // the edits, and the box is not re-synced, so it keeps its tick.
            UpdateData(false);
            return ShowMessageByKey(written.messageKey);
        }
        // A failed look at the export state clears the box without a message.
        if (*written.messageKey) ShowMessageByKey(written.messageKey);
        return ShowCompensationFlag();
    }
    // A write that was not refused logs its outcome, and the box then follows the session's flag,
    // which may untick it.
    LogOutcome(written.result, export_writes::kOpenCompensation.success, export_writes::kOpenCompensation.failure);
    ShowCompensationFlag();
}

void CPowerSetting::SwitchCompensationOff() {
    Windows().TellLan(PowerToLan::SwitchingOff);
    // Only written.result is used here. The box is re-synced afterwards, so if the session's flag
    // is still set the box shows ticked again.
    LogOutcome(export_writes::SwitchCompensation(Session(), false).written.result,
               export_writes::kCloseCompensation.success, export_writes::kCloseCompensation.failure);
    ShowCompensationFlag();
}

// ---------------------------------------------------------------- UK safety and CLS

void CPowerSetting::OnSetUkSafety() {
    UpdateData(true);
    const auto capacity = ReadTypedWhole(capacityText_, kCapacityField);
    if (!capacity) return;
    const auto limit = ReadTypedDecimal(limitCurrentText_, kLimitCurrentField);
    if (!limit) return;
    // Any state in which the high-voltage radio is not checked sends the low byte, including when
    // neither radio is ticked.
    const uint8_t environment = Checked(kHighVoltageRadio) ? power::kEnvironmentHigh : power::kEnvironmentLow;
    Report(power_writes::WriteUkSafety(Session(), *capacity, *limit, environment), power_writes::kUkSafetyEvents);
}

void CPowerSetting::OnReadUkSafety() {
    // On failure the members, the radios and environment_ keep their earlier values.
    if (GetUkSafety(Session()) != 0)
        return LogEventPair({"Get UK Safety Regulations unsuccessfully!", "获取英国安规失败!"});
    const PowerData data = Session().Store<PowerData>().Get();
    capacityText_ = data.capacityText;
    limitCurrentText_ = data.limitCurrentText;
    // Also kept for EnvironmentByte.
    environment_ = data.environment;
    // The logger reports the byte it was set with: 2 is high-voltage, 1
    // low-voltage; 0 has always shown as high-voltage.
    const bool high = environment_ == power::kEnvironmentHigh || environment_ == 0;
    // For example, byte 1 makes high false, so the low radio is ticked and the high radio cleared;
    // bytes 0 and 2 tick the high radio.
    SetChecked(kLowVoltageRadio, !high);
    SetChecked(kHighVoltageRadio, high);
    ShowFields({kCapacityEdit, kLimitCurrentEdit});
    LogEventPair("Get UK Safety Regulations Successfully!", "获取英国安规成功!");
}

void CPowerSetting::OnResetCls() {
    // Takes no input, so there is no UpdateData call and no parsing.
    LogOutcome(ResetCls(Session()), {"Reset CSL Successfully!", "CLS重置成功!"},
               {"Reset CSL unsuccessfully!", "CLS重置失败!"});
}

// ---------------------------------------------------------------- meter wiring and timeout

void CPowerSetting::OnSetWiring() {
    UpdateData(true);
    // The modes follow the radio order used in OnReadWiring: 0 single-phase, 1 three-wire
    // three-phase, and 2 whenever neither of those is ticked, even if no radio is.
    uint8_t mode = 2;
    if (Checked(kSinglePhaseRadio))
        mode = 0;
    else if (Checked(kThreeWireThreePhaseRadio))
        mode = 1;
    Report(power_writes::WriteMeterWiring(Session(), mode), power_writes::kWiringEvents);
}

void CPowerSetting::OnReadWiring() {
    if (GetMeterWiring(Session()) != 0)
        return LogEventPair({"Get Meter Wiring Method unsuccessfully!", "获取电表接线方式失败!"});
    wiring_ = Session().Store<PowerData>().Get().wiring;
    constexpr ControlId radios[] = {kSinglePhaseRadio, kThreeWireThreePhaseRadio, kThreeWireFourPhaseRadio};
    // A mode the page does not know leaves the radios as they are.
    if (wiring_ < std::size(radios)) {
        for (size_t i = 0; i < std::size(radios); ++i) SetChecked(radios[i], i == wiring_);
    }
    LogEventPair("Get Meter Wiring Method Successfully!", "获取电表接线方式成功!");
}

void CPowerSetting::OnSetTimeout() {
    UpdateData(true);
    const auto seconds = ReadTypedWhole(timeoutText_, kTimeoutField);
    if (!seconds) return;
    const uint8_t enable = Checked(kTimeoutEnableCheck) ? 1 : 0;
    // The 0/1 byte is turned back into a bool for the write.
    Report(power_writes::WriteCommTimeout(Session(), *seconds, enable != 0), power_writes::kTimeoutEvents);
}

void CPowerSetting::OnReadTimeout() {
    if (GetCommTimeout(Session()) != 0)
        return LogEventPair({"Get Communication Timeout unsuccessfully!", "获取通讯超时失败!"});
    const PowerData data = Session().Store<PowerData>().Get();
    timeoutText_ = data.timeoutText;
    timeoutEnable_ = data.timeoutEnable;
    // Any nonzero byte ticks the box, but the byte is kept unchanged for TimeoutEnableByte.
    SetChecked(kTimeoutEnableCheck, timeoutEnable_ != 0);
    ShowFields({kTimeoutEdit});
    LogEventPair("Get Communication Timeout Successfully!", "获取通讯超时成功!");
}

}  // namespace kelvora
