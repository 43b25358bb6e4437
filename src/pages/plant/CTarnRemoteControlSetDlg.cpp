/*
 * Sends five plant set points through the logger and shows their current values in a two-column
 * list. Each set-point edit is bound to a string member that is refreshed on every change; its Set
 * handler parses the member as a whole number against a NumberField, asks for confirmation naming
 * the list row, then passes the value to a remote_writes call whose result goes to Report. Read
 * asks the logger for the values, which land in the session's RemoteControlData store, and then
 * rebuilds the list from that store. ApplyLanguage also rebuilds the list, so the row names follow
 * the language.
 */
#include "pages/plant/CTarnRemoteControlSetDlg.h"

#include <cmath>

#include "link/TarnDataLog.h"
#include "link/requests_remote.h"
#include "record/remote_writes.h"

namespace kelvora {

namespace {

// A row number from 1 to 5 is appended to this prefix to form the key of that row's name; for
// example, row 3 uses the prefix followed by "3", both in the list and in the confirmation.
constexpr const char* kRowNameKeyPrefix = "IDC_LIST_REMOTER_CONTROL_ADJUST_ITEAM";
// The list indexes remoteControlTexts from 0 to 4, so the store must hold at least five texts.
constexpr int kRows = 5;
constexpr int kNameWidth = 200, kValueWidth = 100;

// Set points sent to a power plant: a text that is no whole number, or lies
// outside the range the page's hint names, sends nothing. The message names
// the field and its range.
constexpr NumberField kSubArrayField{"IDC_STATIC_SUB_ARRAY_SWICH", 0, remote_writes::kMaxSubArraySwitch,
                                     "MSG_REMOTE_SUB_ARRAY_SWITCH"};
constexpr NumberField kActivePowerField{"IDC_STATIC_ACTIVE_POWER", 0, remote_writes::kMaxActivePower,
                                        "MSG_REMOTE_ACTIVE_POWER"};
constexpr NumberField kPercentField{"IDC_STATIC_ACTIVE_POWER_PERC", 0, remote_writes::kMaxPercent,
                                    "MSG_REMOTE_ACTIVE_POWER_PERC"};
// These bounds span the whole range; the gap between the hint's spans is checked later by
// PowerFactorInHint and by the write.
constexpr NumberField kPowerFactorField{"IDC_STATIC_ACTIVE_POWER_FACTOR", remote_writes::kMinPowerFactor,
                                        remote_writes::kMaxPowerFactor, "MSG_REMOTE_POWER_FACTOR"};
// Symmetric around zero, unlike the other fields, which start at 0.
constexpr NumberField kReactivePowerField{"IDC_STATI_CREACTIVE_POWER", -remote_writes::kReactivePowerLimit,
                                          remote_writes::kReactivePowerLimit, "MSG_REMOTE_REACTIVE_POWER"};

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
    // Every keystroke in any of the five edits pulls the bound texts into the members; the Set
    // handlers still call UpdateData(true) before they parse.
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
    // Renames the two columns in place, then rebuilds the rows, so their names change too.
    RelabelControls();
    View().SetListColumnText(kValueList, 0, Text("IDC_LIST_REMOTE_NAME"));
    View().SetListColumnText(kValueList, 1, Text("IDC_LIST_REMOTE_VALUE"));
    RefreshRemoteList();
}

void CTarnRemoteControlSetDlg::OnGroupsRestored(const std::vector<std::string>& groups) {
    if (Restored(groups, "remote_control")) OnRead();
}

void CTarnRemoteControlSetDlg::RefreshRemoteList() {
    const RemoteControlData data = Session().Store<RemoteControlData>().Get();
    // The list is cleared and rebuilt rather than updated, so repeated calls never duplicate rows.
    View().DeleteAllListRows(kValueList);
    for (int k = 0; k < kRows; ++k) {
        const int row = View().InsertListRow(kValueList, k, Text(kRowNameKeyPrefix + std::to_string(k + 1)));
        // The value goes into column 1 of the row index that InsertListRow returned.
        View().SetListItemText(kValueList, row, 1, data.remoteControlTexts[k]);
    }
}

void CTarnRemoteControlSetDlg::OnSetSubArray() {
    UpdateData(true);
    const auto v = ReadTypedWhole(subArrayText_, kSubArrayField);
    if (!v) return;
    // The row numbers 1 to 5 follow the list's order and the prefix keys; answering No sends and
    // logs nothing.
    if (!ConfirmSetPoint(1, *v)) return;
    Report(remote_writes::WriteSubArraySwitch(Session(), *v), remote_writes::kSubArrayEvents);
}

void CTarnRemoteControlSetDlg::OnSetActivePower() {
    UpdateData(true);
    const auto v = ReadTypedWhole(activePowerText_, kActivePowerField);
    if (!v) return;
    if (!ConfirmSetPoint(2, *v)) return;
    Report(remote_writes::WriteActivePower(Session(), *v), remote_writes::kActivePowerEvents);
}

void CTarnRemoteControlSetDlg::OnSetPercent() {
    UpdateData(true);
    const auto v = ReadTypedWhole(percentText_, kPercentField);
    if (!v) return;
    if (!ConfirmSetPoint(3, *v)) return;
    Report(remote_writes::WritePercent(Session(), *v), remote_writes::kPercentEvents);
}

void CTarnRemoteControlSetDlg::OnSetPowerFactor() {
    UpdateData(true);
    const auto v = ReadTypedWhole(powerFactorText_, kPowerFactorField);
    if (!v) return;
    // A value the write refuses is refused without a question.
    if (remote_writes::PowerFactorInHint(*v) && !ConfirmSetPoint(4, *v)) return;
    Report(remote_writes::WritePowerFactor(Session(), *v), remote_writes::kPowerFactorEvents);
}

void CTarnRemoteControlSetDlg::OnSetReactivePower() {
    UpdateData(true);
    const auto v = ReadTypedWhole(reactivePowerText_, kReactivePowerField);
    if (!v) return;
    // A value the write refuses is refused without a question.
    if (remote_writes::ExactInFloat(*v) && !ConfirmSetPoint(5, *v)) return;
    Report(remote_writes::WriteReactivePower(Session(), *v), remote_writes::kReactivePowerEvents);
}

bool CTarnRemoteControlSetDlg::ConfirmSetPoint(int row, int64_t value) {
    // For example, row 2 with the value 150 gives the row's name followed by " = 150".
    const std::string item = Text(kRowNameKeyPrefix + std::to_string(row)) + " = " + std::to_string(value);
    return Confirm("Send " + item + " to the plant? The logger passes it on to the inverters at once.",
                   "向电站发送 " + item + "？数采将立即转发给逆变器。");
}

void CTarnRemoteControlSetDlg::Report(const WriteResult& written, const WriteEvents& events) {
    // Unlike the power page's Report, this one shows messageKey whether or not it is empty.
    if (written.refused) return ShowMessageByKey(written.messageKey);
    LogOutcome(written.result, events.success, events.failure);
}

void CTarnRemoteControlSetDlg::OnRead() {
    const int result = GetRemoteControlValues(Session());
    // After a failure the list shows the values read before.
    RefreshRemoteList();
    // The result is logged even though the list was rebuilt in either case.
    LogOutcome(result, {"Read Remote Control Adjust Successfully!", "读取遥控遥调数据成功!"},
               {"Read Remote Control Adjust unsuccessfully!", "读取遥控遥调数据失败!"});
}

}  // namespace kelvora
