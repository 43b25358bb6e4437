#include "pages/plant/CTarnRemoteControlSetDlg.h"

#include <cmath>

#include "link/TarnDataLog.h"
#include "link/requests_remote.h"

namespace kelvora {

using namespace remote;

namespace {

constexpr Relabel kRelabels[] = {
    {"IDC_STATIC_GROUP", 1434},
    {"IDC_STATIC_SUB_ARRAY_SWICH", 1435},
    {"IDC_STATIC_ACTIVE_POWER", 1436},
    {"IDC_STATIC_ACTIVE_POWER_PERC", 1437},
    {"IDC_STATIC_ACTIVE_POWER_FACTOR", 1438},
    {"IDC_STATI_CREACTIVE_POWER", 1439},
};

constexpr const char* kRowNameKeyPrefix = "IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM";
constexpr int kRows = 5;
constexpr int kNameWidth = 200, kValueWidth = 100;

// Set points sent to a power plant: a text that is no whole number, or lies
// outside the range the page's hint names, sends nothing. The message names
// the field and its range.
constexpr NumberField kSubArrayField{"IDC_STATIC_SUB_ARRAY_SWICH", 0, 1, "MSG_REMOTE_SUB_ARRAY_SWITCH"};
constexpr NumberField kActivePowerField{"IDC_STATIC_ACTIVE_POWER", 0, 32767, "MSG_REMOTE_ACTIVE_POWER"};
constexpr NumberField kPercentField{"IDC_STATIC_ACTIVE_POWER_PERC", 0, 110, "MSG_REMOTE_ACTIVE_POWER_PERC"};
constexpr NumberField kPowerFactorField{"IDC_STATIC_ACTIVE_POWER_FACTOR", 1, 100, "MSG_REMOTE_POWER_FACTOR"};
constexpr NumberField kReactivePowerField{"IDC_STATI_CREACTIVE_POWER", -9.0e18, 9.0e18, "MSG_REMOTE_REACTIVE_POWER"};

// The hint "1~20 80~100".
bool PowerFactorInHint(int64_t v) { return (v >= 1 && v <= 20) || (v >= 80 && v <= 100); }

// The value travels as a single-precision float: only a number it holds
// exactly reaches the logger as typed.
bool ExactInFloat(int64_t v) {
    const float f = static_cast<float>(v);
    return std::fabs(static_cast<double>(f)) < 9.0e18 && static_cast<int64_t>(f) == v;
}

}  // namespace

CTarnRemoteControlSetDlg::CTarnRemoteControlSetDlg(PageContext& context) : Page(context, kTemplateId) {
    BindText(kSubArrayEdit, &subArrayText_);
    BindText(kActivePowerEdit, &activePowerText_);
    BindText(kPercentEdit, &percentText_);
    BindText(kPowerFactorEdit, &powerFactorText_);
    BindText(kReactivePowerEdit, &reactivePowerText_);

    OnClick(kSetSubArray, [this] { OnSetSubArray(); });
    OnClick(kSetActivePower, [this] { OnSetActivePower(); });
    OnClick(kSetPercent, [this] { OnSetPercent(); });
    OnClick(kSetPowerFactor, [this] { OnSetPowerFactor(); });
    OnClick(kSetReactivePower, [this] { OnSetReactivePower(); });
    OnClick(kReadButton, [this] { OnRead(); });
    for (ControlId id : {kSubArrayEdit, kActivePowerEdit, kPercentEdit, kPowerFactorEdit, kReactivePowerEdit})
        On(id, Notify::Changed, [this] { UpdateData(true); });
}

void CTarnRemoteControlSetDlg::OnInitDialog() {
    // The columns first, so that the rows have somewhere to go.
    View().InsertListColumn(kValueList, 0, "Name", kNameWidth);
    View().InsertListColumn(kValueList, 1, "Value", kValueWidth);
    ApplyLanguage();
}

void CTarnRemoteControlSetDlg::ApplyLanguage() {
    RelabelControls(kRelabels);
    RefreshRemoteList();
}

void CTarnRemoteControlSetDlg::RefreshRemoteList() {
    const RemoteControlData data = Session().Store<RemoteControlData>().Get();
    View().DeleteAllListRows(kValueList);
    for (int k = 0; k < kRows; ++k) {
        const int row = View().InsertListRow(kValueList, k, Text(kRowNameKeyPrefix + std::to_string(k + 1)));
        View().SetListItemText(kValueList, row, 1, data.remoteControlTexts[k]);
    }
}

void CTarnRemoteControlSetDlg::OnSetSubArray() {
    UpdateData(true);
    const auto v = ReadTypedWhole(subArrayText_, kSubArrayField);
    if (!v) return;
    LogOutcome(
        SetRemoteControlItem(Session(), kSingleCommand, kSubArraySwitch, RemoteByteValue(static_cast<uint8_t>(*v))),
        {"Set Subarray Swich Successfully!", "设置子阵开关成功!"},
        {"Set Subarray Swich unsuccessfully!", "设置子阵开关失败!"});
}

void CTarnRemoteControlSetDlg::OnSetActivePower() {
    UpdateData(true);
    const auto v = ReadTypedWhole(activePowerText_, kActivePowerField);
    if (!v) return;
    LogOutcome(
        SetRemoteControlItem(Session(), kScaledSetPoint, kActivePower, RemoteScaledValue(static_cast<int16_t>(*v))),
        {"Set Active_Power Successfully!", "设置有功功率成功!"},
        {"Set Active_Power unsuccessfully!", "设置有功功率失败!"});
}

void CTarnRemoteControlSetDlg::OnSetPercent() {
    UpdateData(true);
    const auto v = ReadTypedWhole(percentText_, kPercentField);
    if (!v) return;
    // The logger takes tenths of a percent.
    LogOutcome(SetRemoteControlItem(Session(), kFloatSetPoint, kActivePowerPercent,
                                    RemoteFloatValue(static_cast<float>(*v * 10))),
               {"Set Active_Power Perc Successfully!", "设置有功功率百分比成功!"},
               {"Set Active_Power Perc unsuccessfully!", "设置有功功率百分比失败!"});
}

void CTarnRemoteControlSetDlg::OnSetPowerFactor() {
    UpdateData(true);
    const auto v = ReadTypedWhole(powerFactorText_, kPowerFactorField);
    if (!v) return;
    if (!PowerFactorInHint(*v)) return ShowMessageByKey(kPowerFactorField.refusalKey);
    LogOutcome(SetRemoteControlItem(Session(), kFloatSetPoint, kPowerFactor, RemoteFloatValue(static_cast<float>(*v))),
               {"Set Active_Power Factor Successfully!", "设置有功功率因数成功!"},
               {"Set Active_Power Factor unsuccessfully!", "设置有功功率因数失败!"});
}

void CTarnRemoteControlSetDlg::OnSetReactivePower() {
    UpdateData(true);
    const auto v = ReadTypedWhole(reactivePowerText_, kReactivePowerField);
    if (!v) return;
    if (!ExactInFloat(*v)) return ShowMessageByKey(kReactivePowerField.refusalKey);
    LogOutcome(
        SetRemoteControlItem(Session(), kFloatSetPoint, kReactivePower, RemoteFloatValue(static_cast<float>(*v))),
        {"Set Reactive Power Successfully!", "设置无功功率成功!"},
        {"Set Reactive Power unsuccessfully!", "设置无功功率失败!"});
}

void CTarnRemoteControlSetDlg::OnRead() {
    const int result = GetRemoteControlValues(Session());
    // After a failure the list shows the values read before.
    RefreshRemoteList();
    LogOutcome(result, {"Read Remote Control Adjust Successfully!", "读取遥控遥调数据成功!"},
               {"Read Remote Control Adjust unsuccessfully!", "读取遥控遥调数据失败!"});
}

}  // namespace kelvora
