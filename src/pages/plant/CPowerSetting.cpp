#include "pages/plant/CPowerSetting.h"

#include <iterator>

#include "link/TarnDataLog.h"
#include "link/power_math.h"
#include "link/requests_power.h"

namespace kelvora {

namespace {

struct Relabel {
    const char* key;
    ControlId id;
};

// In the order the page relabels them.
constexpr Relabel kRelabels[] = {
    {"IDC_STATIC_REAL_POWER1", 1279},
    {"IDC_STATIC_REAL_POWER2", 1281},
    {"IDC_BUTTON_SET_REAL_POWER", 1000},
    {"IDC_STATIC_PF_OUT1", 1278},
    {"IDC_STATIC_PF_OUT2", 1282},
    {"IDC_BUTTON_SET_PF_OUTPUT", 1001},
    {"IDC_STATIC_REACTIVE_POWER1", 1280},
    {"IDC_CHECK_POWER_FEEDBACK", 1251},
    {"IDC_STATIC_CT_POWER", 1284},
    {"IDC_STATIC_POWER_FACTOR", 1285},
    {"IDC_BUTTON_REACTIVE_POWER", 1002},
    {"IDC_BUTTON_REACTIVE_POWER_READ", 1003},
    {"IDC_STATIC_REBACK_NUM", 1283},
    {"IDC_BUTTON_REBACK_NUM", 1004},
    {"IDC_STATIC_NOTE_RANGE1", 1276},
    {"IDC_STATIC_NOTE_RANGE2", 1273},
    {"IDC_STATIC_NOTE_RANGE3", 1275},
    {"IDC_STATIC_NOTE_RATE4", 1286},
    {"IDC_STATIC_UK_Safety_Regulations", 1287},
    {"IDC_STATIC_Installed_capacity", 1288},
    {"IDC_STATIC_Limit_Current", 1289},
    {"IDC_STATIC_LowVolt_Environment", 1290},
    {"IDC_STATIC_HighVolt_Environment", 1291},
    {"IDC_BUTTON_SAFTY_REGULATION_SET", 1591},
    {"IDC_BUTTON_SAFTY_REGULATION_READ", 1011},
    {"IDC_BUTTON_CLSReSet", 1240},
    {"IDC_STATIC_SinglePhase_Mode", 1292},
    {"IDC_STATIC_ThreeWire_ThreePhase", 1293},
    {"IDC_STATIC_ThreeWire_fourPhase", 1294},
    {"IDC_BUTTON_SEGMENT_MODE_SET", 1597},
    {"IDC_BUTTON_SEGMENT_MODE_READ", 1012},
    {"IDC_CHECK_Timeout_Enable", 1600},
    {"IDC_STATIC_Timeout_Time", 1296},
    {"IDC_BUTTON_TIMEOUT_ENABLE_SET", 1598},
    {"IDC_BUTTON_TIMEOUT_READ", 1013},
    {"IDC_STATIC_PSNote", 1297},
};

// Active power, PF output and the whole compensation section.
constexpr ControlId kCompensationGroup[] = {1281, 1205, 1272, 1276, 1000, 1282, 1206, 1273, 1001, 1251, 1284,
                                            1207, 1285, 1208, 1275, 1002, 1003, 1283, 1209, 1004, 1286};

// Message 1225 actions.
constexpr uintptr_t kLanSetSwitch = 0;
constexpr uintptr_t kLanEnableGroup = 1;
constexpr uintptr_t kLanEnableSwitch = 3;
// Message 1224 arguments.
constexpr uintptr_t kToLanSwitchingOn = 0;
constexpr uintptr_t kToLanSwitchingOff = 1;

constexpr int kMaxActivePower = 100;
constexpr int kMinCt = 1, kMaxCt = 65535;
// The switch-on guard accepts one more than the Set of the section does.
constexpr int kMaxCtOnSwitch = 65536;
constexpr int kMinTimeout = 2, kMaxTimeout = 600;

}  // namespace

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

    OnMessage(kMsgLanToPower, [this](uintptr_t action, intptr_t argument) { return OnLanMessage(action, argument); });
    // The LAN page reaches this page through the session.
    if (context.session) context.session->RegisterPage(PageSlot::Power, this);
}

CPowerSetting::~CPowerSetting() {
    TarnDataLog* session = Context().session;
    if (session && session->Page(PageSlot::Power) == this) session->RegisterPage(PageSlot::Power, nullptr);
}

void CPowerSetting::OnInitDialog() {
    ApplyLanguage();
    // Usable once the LAN page reports a live connection.
    EnableCompensationGroup(false);
    UpdateData(false);
}

void CPowerSetting::ApplyLanguage() {
    for (const Relabel& r : kRelabels) View().SetText(r.id, Text(r.key));
}

void CPowerSetting::EnableCompensationGroup(bool enable) {
    for (ControlId id : kCompensationGroup) View().Enable(id, enable);
}

long CPowerSetting::OnLanMessage(uintptr_t action, intptr_t argument) {
    switch (action) {
        case kLanSetSwitch:
            View().SetCheck(kCompensationCheck, argument != 0 ? kChecked : kUnchecked);
            break;
        case kLanEnableGroup:
            EnableCompensationGroup(argument != 0);
            break;
        case kLanEnableSwitch:
            View().Enable(kCompensationCheck, argument != 0);
            break;
        default:
            break;
    }
    return 0;
}

// ---------------------------------------------------------------- helpers

void CPowerSetting::ShowMessage(const char* key) {
    View().MessageBox(Text(key), kApplicationTitle, MessageButtons::Ok);
}

bool CPowerSetting::Checked(ControlId id) const { return View().GetCheck(id) == kChecked; }

bool CPowerSetting::CompensationFlag() const { return Session().Core().PowerCompensationFlag; }

void CPowerSetting::SetCompensationFlag(bool on) {
    Session().UpdateCore([on](CoreData& core) { core.PowerCompensationFlag = on; });
}

void CPowerSetting::ShowCompensationFlag() {
    View().SetCheck(kCompensationCheck, CompensationFlag() ? kChecked : kUnchecked);
}

// ---------------------------------------------------------------- active power and PF output

void CPowerSetting::OnSetActivePower() {
    UpdateData(true);
    // The range note's caption says 0~110; the logger takes 0 to 100.
    const int percent = power::TextToInt(activePowerText_);
    if (percent < 0 || percent > kMaxActivePower) return ShowMessage("MSG_ACTIVE_POWER");
    if (SetActivePower(Session(), percent) == 0)
        LogEventPair("Set Active Power Successfully!", "设置有功功率成功!");
    else
        LogEventPair("Set Active Power unsuccessfully!", "设置有功功率失败!");
}

void CPowerSetting::OnSetPfOutput() {
    UpdateData(true);
    const float factor = power::TextToFloat(pfOutputText_);
    if (!power::PfOutputAccepted(factor)) return ShowMessage("MSG_PF_OUTPUT");
    if (SetPowerFactorOutput(Session(), power::PfOutputCode(factor)) == 0)
        LogEventPair("Set PF OutPut Successfully!", "设置PF输出成功!");
    else
        LogEventPair("Set PF OutPut unsuccessfully!", "设置PF输出失败!");
}

// ---------------------------------------------------------------- compensation

void CPowerSetting::OnSetCtAndPowerFactor() {
    UpdateData(true);
    const int ct = power::TextToInt(ctText_);
    const int percent = power::CompensationPercent(power::TextToFloat(pfText_));
    if (ct < kMinCt || ct > kMaxCt || !power::CompensationPercentAccepted(percent))
        return ShowMessage("MSG_REACTIVEPOWER");
    if (SetCtAndPowerFactor(Session(), static_cast<uint32_t>(ct), power::CompensationCode(percent)) == 0)
        LogEventPair("Set CT and Power Factor Successfully!", "设置CT和功率因素成功!");
    else
        LogEventPair("Set CT and Power Factor unsuccessfully!", "设置CT和功率因素失败!");
}

void CPowerSetting::OnReadCtAndPowerFactor() {
    if (GetCtAndPowerFactor(Session()) != 0) {
        LogEventPair("Get CT Rate and Power Factor Data unsuccessfully!", "获取CT比率和功率因素数据失败!");
        return;
    }
    const PowerData data = Session().Store<PowerData>().Get();
    ctText_ = data.ctText;
    pfText_ = data.powerFactorText;
    UpdateData(false);
    LogEventPair("Get CT Rate and Power Factor Data Successfully!", "获取CT比率和功率因素数据成功!");
}

void CPowerSetting::OnReadFeedback() {
    if (GetPowerFactorFeedback(Session()) != 0) {
        LogEventPair("Get grid power factor feedback value unsuccessfully!", "获取并网点功率因素反馈值失败!");
        return;
    }
    pfFeedbackText_ = Session().Store<PowerData>().Get().feedbackText;
    UpdateData(false);
    LogEventPair("Get grid power factor feedback value Successfully!", "获取并网点功率因素反馈值成功!");
}

void CPowerSetting::OnCompensationSwitch() {
    UpdateData(true);
    if (Checked(kCompensationCheck))
        SwitchCompensationOn();
    else
        SwitchCompensationOff();
}

void CPowerSetting::SwitchCompensationOn() {
    // Compensation excludes the other export functions; the box keeps the
    // user's tick on these refusals.
    const CoreData core = Session().Core();
    if (core.dredEnabled) return ShowMessage("MSG_DRED_OPEN");
    if (core.arcbEnabled) return ShowMessage("MSG_ARCB_OPEN");
    if (core.rcrEnabled) return ShowMessage("MSG_RCR_OPEN");

    Session().SendPageMessage(PageSlot::Lan, kMsgPowerToLan, kToLanSwitchingOn, 0);

    if (Session().SerialNumber().empty()) {
        ShowMessage("MSG_HARVO_CONNECT");
        SetCompensationFlag(false);
        return ShowCompensationFlag();
    }
    if (Session().GetExportFunctionState() != 0) {
        SetCompensationFlag(false);
        return View().SetCheck(kCompensationCheck, kUnchecked);
    }
    if (CompensationFlag()) {
        UpdateData(false);
        return ShowMessage("MSG_POWER_SETTING_OPEN");
    }
    if (GetCtAndPowerFactor(Session()) != 0) {
        ShowMessage("MSG_GET_POWER_INFO_FAIL");
        SetCompensationFlag(false);
        return ShowCompensationFlag();
    }
    const PowerData data = Session().Store<PowerData>().Get();
    ctText_ = data.ctText;
    pfText_ = data.powerFactorText;
    UpdateData(false);

    const int ct = power::TextToInt(ctText_);
    if (ct < kMinCt || ct > kMaxCtOnSwitch) {
        ShowMessage("MSG_CT_NOT_IN_RANGE");
        return ShowCompensationFlag();
    }
    if (!power::CompensationPercentAccepted(power::CompensationPercent(power::TextToFloat(pfText_)))) {
        ShowMessage("MSG_POWER_FACTOR_NOT_IN_RANGE");
        return ShowCompensationFlag();
    }
    if (SetPowerCompensation(Session(), power::kCompensationOn) == 0) {
        LogEventPair("Open Power Compensation Function Successfully!", "打开功率补偿功能成功!");
        SetCompensationFlag(true);
    } else {
        LogEventPair("Open Power Compensation Function Unsuccessfully!", "打开功率补偿功能失败!");
        SetCompensationFlag(false);
    }
    ShowCompensationFlag();
}

void CPowerSetting::SwitchCompensationOff() {
    Session().SendPageMessage(PageSlot::Lan, kMsgPowerToLan, kToLanSwitchingOff, 0);
    if (SetPowerCompensation(Session(), power::kCompensationOff) == 0) {
        LogEventPair("Close Power Compensation Function Successfully!", "关闭功率补偿功能成功!");
        SetCompensationFlag(false);
    } else {
        LogEventPair("Close Power Compensation Function Unsuccessfully!", "关闭功率补偿功能失败!");
        SetCompensationFlag(true);
    }
    ShowCompensationFlag();
}

// ---------------------------------------------------------------- UK safety and CLS

void CPowerSetting::OnSetUkSafety() {
    UpdateData(true);
    // No range checks: the logger judges these values.
    const auto capacity = static_cast<uint32_t>(power::TextToInt(capacityText_));
    const float limit = power::TextToFloat(limitCurrentText_);
    const uint8_t environment = Checked(kHighVoltageRadio) ? power::kEnvironmentHigh : power::kEnvironmentLow;
    if (SetUkSafety(Session(), capacity, limit, environment) == 0)
        LogEventPair("Set UK Safety Regulations Successfully!", "设置英国安规成功!");
    else
        LogEventPair("Set UK Safety Regulations unsuccessfully!", "设置英国安规失败!");
}

void CPowerSetting::OnReadUkSafety() {
    if (GetUkSafety(Session()) != 0) {
        LogEventPair("Get UK Safety Regulations unsuccessfully!", "获取英国安规失败!");
        return;
    }
    const PowerData data = Session().Store<PowerData>().Get();
    capacityText_ = data.capacityText;
    limitCurrentText_ = data.limitCurrentText;
    environment_ = data.environment;
    // The logger reports the byte it was set with: 2 is high-voltage, 1
    // low-voltage; 0 has always shown as high-voltage.
    const bool high = environment_ == power::kEnvironmentHigh || environment_ == 0;
    View().SetCheck(kLowVoltageRadio, high ? kUnchecked : kChecked);
    View().SetCheck(kHighVoltageRadio, high ? kChecked : kUnchecked);
    UpdateData(false);
    LogEventPair("Get UK Safety Regulations Successfully!", "获取英国安规成功!");
}

void CPowerSetting::OnResetCls() {
    if (ResetCls(Session()) == 0)
        LogEventPair("Reset CSL Successfully!", "CLS重置成功!");
    else
        LogEventPair("Reset CSL unsuccessfully!", "CLS重置失败!");
}

// ---------------------------------------------------------------- meter wiring and timeout

void CPowerSetting::OnSetWiring() {
    UpdateData(true);
    uint8_t mode = 2;
    if (Checked(kSinglePhaseRadio))
        mode = 0;
    else if (Checked(kThreeWireThreePhaseRadio))
        mode = 1;
    if (SetMeterWiring(Session(), mode) == 0)
        LogEventPair("Set Meter Wiring Method Successfully!", "设置电表接线方式成功!");
    else
        LogEventPair("Set  Meter Wiring Method Unsuccessfully!", "设置电表接线方式失败!");
}

void CPowerSetting::OnReadWiring() {
    if (GetMeterWiring(Session()) != 0) {
        LogEventPair("Get Meter Wiring Method unsuccessfully!", "获取电表接线方式失败!");
        return;
    }
    wiring_ = Session().Store<PowerData>().Get().wiring;
    constexpr ControlId radios[] = {kSinglePhaseRadio, kThreeWireThreePhaseRadio, kThreeWireFourPhaseRadio};
    // A mode the page does not know leaves the radios as they are.
    if (wiring_ < std::size(radios)) {
        for (size_t i = 0; i < std::size(radios); ++i) View().SetCheck(radios[i], i == wiring_ ? kChecked : kUnchecked);
    }
    UpdateData(false);
    LogEventPair("Get Meter Wiring Method Successfully!", "获取电表接线方式成功!");
}

void CPowerSetting::OnSetTimeout() {
    UpdateData(true);
    const int seconds = power::TextToInt(timeoutText_);
    if (seconds < kMinTimeout || seconds > kMaxTimeout) return ShowMessage("MSG_TIME_OUT");
    const uint8_t enable = Checked(kTimeoutEnableCheck) ? 1 : 0;
    if (SetCommTimeout(Session(), static_cast<uint16_t>(seconds), enable) == 0)
        LogEventPair("Set Communication Timeout Successfully!", "设置通讯超时成功!");
    else
        LogEventPair("Set  Communication Timeout Unsuccessfully!", "设置通讯超时失败!");
}

void CPowerSetting::OnReadTimeout() {
    if (GetCommTimeout(Session()) != 0) {
        LogEventPair("Get Communication Timeout unsuccessfully!", "获取通讯超时失败!");
        return;
    }
    const PowerData data = Session().Store<PowerData>().Get();
    timeoutText_ = data.timeoutText;
    timeoutEnable_ = data.timeoutEnable;
    View().SetCheck(kTimeoutEnableCheck, timeoutEnable_ != 0 ? kChecked : kUnchecked);
    UpdateData(false);
    LogEventPair("Get Communication Timeout Successfully!", "获取通讯超时成功!");
}

}  // namespace kelvora
