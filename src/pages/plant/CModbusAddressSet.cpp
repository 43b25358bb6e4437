/*
 * Drives the inverter address page. The inverter table lives in the session's AddressData store:
 * List copies it out and SetList replaces it. The one-key, manual, add, edit and delete actions
 * change it, and RefillList redraws the list control from it and enables one-key, add and edit by
 * address_rules. The register write and read rows work on strings bound to their edits. The
 * acquisition options travel as four bytes in the order of their check boxes.
 */
#include "pages/plant/CModbusAddressSet.h"

#include "link/TarnDataLog.h"
#include "link/requests_modbus.h"
#include "link/text_format.h"
#include "pages/plant/CAddInverterDlg.h"
#include "record/address_rules.h"
#include "record/modbus_values.h"
#include "record/page_events.h"

namespace kelvora {

namespace {

// Column header keys in the column order RefillList fills: position, serial number, box number,
// Modbus address, ARM version. kColumnWidths runs parallel, and both must hold five entries, the
// count the header loops use.
constexpr const char* kHeaderKeys[] = {
    "IDC_STATIC_GPRS_INVERTER_LIST_ORDER",       "IDC_STATIC_GPRS_INVERTER_LIST_SN",
    "IDC_STATIC_GPRS_INVERTER_LIST_BOX_NUMBER",  "IDC_STATIC_GPRS_INVERTER_LIST_ADDRESS",
    "IDC_STATIC_GPRS_INVERTER_LIST_ARM_VERSION",
};
constexpr int kColumnWidths[] = {50, 120, 80, 70, 100};

// The option check boxes in the order of their bytes on the wire.
constexpr ControlId kOptionBoxes[] = {CModbusAddressSet::kFastAcquisition, CModbusAddressSet::kTimedUpgrade,
                                      CModbusAddressSet::kPointTable, CModbusAddressSet::kTimeSyncIp};

// Edits whose every change is copied into the page's texts.
constexpr ControlId kRowEdits[] = {CModbusAddressSet::kWriteStartEdit, CModbusAddressSet::kWriteCountEdit,
                                   CModbusAddressSet::kWriteDataEdit,  CModbusAddressSet::kSlaveEdit,
                                   CModbusAddressSet::kReadStartEdit,  CModbusAddressSet::kReadCountEdit,
                                   CModbusAddressSet::kReadDataEdit};

// One success/failure pair serves both one-key and manual configuration, so the log reads the same
// whichever button wrote the table.
const EventPair kConfigured = page_events::kConfigureAddresses.success;
const EventPair kNotConfigured = page_events::kConfigureAddresses.failure;

std::string Decimal(int v) { return FormatText("%d", v); }

}  // namespace

CModbusAddressSet::CModbusAddressSet(PageContext& context) : Page(context, kTemplateId) {
    BindText(kWriteStartEdit, &writeStartText_);
    BindText(kWriteCountEdit, &writeCountText_);
    BindText(kWriteDataEdit, &writeDataText_);
    BindText(kSlaveEdit, &slaveText_);
    BindText(kReadStartEdit, &readStartText_);
    BindText(kReadCountEdit, &readCountText_);
    BindText(kReadDataEdit, &readDataText_);
    // Every change of these seven edits calls UpdateData(true), so the bound strings follow the
    // typing; the write and read handlers still call it again before validating.
    for (ControlId id : kRowEdits) On(id, Notify::Changed, [this] { UpdateData(true); });

    OnClick(kOneKey, [this] { OnOneKey(); });
    OnClick(kGet, [this] { OnGet(); });
    OnClick(kAdd, [this] { OnAdd(); });
    OnClick(kEdit, [this] { OnEdit(); });
    OnClick(kDelete, [this] { OnDelete(); });
    OnClick(kManualConfig, [this] { OnManualConfig(); });
    OnClick(kWrite, [this] { OnWriteRegisters(); });
    OnClick(kRead, [this] { OnReadRegisters(); });
    OnClick(kSetOptions, [this] { OnSetOptions(); });
    OnClick(kReadOptions, [this] { OnReadOptions(); });
    OnClick(kRestart, [this] { OnRestart(); });
}

void CModbusAddressSet::OnInitDialog() {
    // The columns are created once, here. ApplyLanguage then rewrites their captions through
    // SetHeaders, which can run again later without adding columns.
    for (int c = 0; c < 5; ++c) View().InsertListColumn(kList, c, Text(kHeaderKeys[c]), kColumnWidths[c]);
    ApplyLanguage();
}

void CModbusAddressSet::ApplyLanguage() {
    RelabelControls();
    SetHeaders();
    View().Repaint();
}

void CModbusAddressSet::SetHeaders() {
    for (int c = 0; c < 5; ++c) View().SetListColumnText(kList, c, Text(kHeaderKeys[c]));
}

// Returns by value, so callers may edit the list freely; nothing reaches the session until
// SetList.
std::vector<InverterAddressRecord> CModbusAddressSet::List() const {
    return Session().Store<AddressData>().Get().addressList;
}

void CModbusAddressSet::SetList(std::vector<InverterAddressRecord> list) {
    // Replaces the whole list in one store update.
    Session().Store<AddressData>().Update([&](AddressData& d) { d.addressList = std::move(list); });
}

void CModbusAddressSet::RefillList() {
    const std::vector<InverterAddressRecord> list = List();
    // Clears and rebuilds every row rather than patching, so the control matches the session after
    // any change. The first column is the position, not the Modbus address: the third record shows
    // 3 whatever its address.
    View().DeleteAllListRows(kList);
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        const InverterAddressRecord& r = list[static_cast<size_t>(i)];
        View().InsertListRow(kList, i, Decimal(i + 1));
        View().SetListItemText(kList, i, 1, r.serialNumber);
        View().SetListItemText(kList, i, 2, Decimal(r.boxNumber));
        View().SetListItemText(kList, i, 3, Decimal(r.modbusAddress));
        // A record added by hand has no ARM version until the logger reports one.
        View().SetListItemText(kList, i, 4, r.armVersion ? Decimal(*r.armVersion) : std::string());
    }
    // address_rules::Configurable weighs the list against the logger version. One-key, add and
    // edit are switched together; delete, manual configuration and get are left as they are.
    const bool configurable = address_rules::Configurable(list, Session().LoggerVersion());
    for (ControlId id : {kOneKey, kAdd, kEdit}) View().Enable(id, configurable);
}

bool CModbusAddressSet::ListFitsOneRequest(size_t size) {
    // Exactly address::kMaxRecords passes; one more shows the too-long message and returns false.
    if (size <= address::kMaxRecords) return true;
    ShowMessageByKey("MSG_INVERTER_LIST_TOO_LONG");
    return false;
}

// What a restore wrote is read again, as the page's own Get buttons read it.
void CModbusAddressSet::OnGroupsRestored(const std::vector<std::string>& groups) {
    // The two groups are checked separately, so a restore of both reads the table and then the
    // options.
    if (Restored(groups, "inverters")) OnGet();
    if (Restored(groups, "acquisition")) OnReadOptions();
}

// ---------------------------------------------------------------- the table

void CModbusAddressSet::OnOneKey() {
    std::vector<InverterAddressRecord> list = List();
    // The one-request limit is checked before the renumber limit, so a list too long for both gets
    // the too-long message.
    if (!ListFitsOneRequest(list.size())) return;
    if (list.size() > address_rules::kMaxRenumbered) return ShowMessageByKey("MSG_ONE_KEY_TOO_MANY");
    const std::string count = std::to_string(list.size());
    if (!Confirm("Renumber the " + count + " inverters of the list 1 to " + count +
                     " in list order and write the table to the logger? It replaces the logger's inverter table.",
                 "将列表中的" + count + "台逆变器按列表顺序重新编号为1到" + count +
                     "，并写入数采？这将替换数采中的逆变器列表。"))
        return;
    // The new numbers stay in the list whatever the logger answers.
    address_rules::Renumber(list);
    SetList(list);
    // Sent after SetList, so the renumbered list is kept and redrawn even when LogOutcome records
    // a failure.
    LogOutcome(SetInverterAddressList(Session(), list), kConfigured, kNotConfigured);
    RefillList();
}

void CModbusAddressSet::OnGet() {
    // A nonzero result is a failure and leaves the list control as it was. On success, an empty
    // list gets its own log text, and the control is redrawn from the session.
    if (GetInverterAddressList(Session()) != 0) {
        LogEventPair("Get Inverter Modbus Address List unsuccessfully!", "获取逆变器Modbus地址列表失败!");
    } else {
        if (!List().empty())
            LogEventPair("Get Inverter Modbus Address List Successfully!", "成功获取逆变器Modbus地址列表信息!");
        else
            LogEventPair("Get Successfully!The number of inverter is zero!", "获取成功!逆变器数量为零!");
        RefillList();
    }
    // The main window's inverter status list is refreshed after either outcome, when there is a
    // main window.
    if (Context().mainWindow) Context().mainWindow->RefreshInverterStatusList();
}

void CModbusAddressSet::OnAdd() {
    CAddInverterDlg dialog(Context(), CAddInverterDlg::Mode::Add);
    // Without a modal runner nothing happens; the list is redrawn only when the dialog closes with
    // OK.
    if (Context().modals && Context().modals->RunModal(dialog) == kIdOk) RefillList();
}

void CModbusAddressSet::OnEdit() {
    const int selected = View().ListSelection(kList);
    // No selection (-1) shows the message and opens no dialog. The selected index is the record's
    // position, since RefillList inserts rows in list order.
    if (selected < 0) return ShowMessageByKey("IDC_STATIC_NOT_UPDATE");
    CAddInverterDlg dialog(Context(), CAddInverterDlg::Mode::Edit, selected);
    if (Context().modals && Context().modals->RunModal(dialog) == kIdOk) RefillList();
}

void CModbusAddressSet::OnDelete() {
    const int selected = View().ListSelection(kList);
    if (selected < 0) return ShowMessageByKey("IDC_STATIC_NOT_UPDATE");
    std::vector<InverterAddressRecord> list = List();
    // A selection past the end leaves the list unchanged, yet it is still stored and redrawn. The
    // removal is local: the logger's table changes only when the list is next written.
    if (selected < static_cast<int>(list.size())) list.erase(list.begin() + selected);
    SetList(std::move(list));
    RefillList();
}

void CModbusAddressSet::OnManualConfig() {
    const std::vector<InverterAddressRecord> list = List();
    // Duplicate Modbus addresses are refused before the size check, since this path writes the
    // addresses as they stand, without renumbering.
    if (address_rules::HasDuplicateAddress(list)) return ShowMessageByKey("IDC_STATIC_MODBUS_REPEAT");
    if (!ListFitsOneRequest(list.size())) return;
    const std::string count = std::to_string(list.size());
    if (!Confirm("Write the list of " + count +
                     " inverters to the logger as it stands? It replaces the logger's inverter table.",
                 "将列表中的" + count + "台逆变器按原样写入数采？这将替换数采中的逆变器列表。"))
        return;
    LogOutcome(SetInverterAddressList(Session(), list), kConfigured, kNotConfigured);
    RefillList();
}

// ---------------------------------------------------------------- register rows

void CModbusAddressSet::OnWriteRegisters() {
    // Pulls the edits first, then validates start, count and each data token in that order; the
    // first bad value returns with nothing sent.
    UpdateData(true);
    const auto start =
        ReadTypedWhole(writeStartText_, {"IDC_STATIC_START_ADRR", 0, modbus_values::kMaxRegisterAddress});
    if (!start) return;
    const auto count = ReadTypedWhole(writeCountText_, {"IDC_STATIC_REG_LENG", 1, modbus_values::kMaxWriteCount});
    if (!count) return;
    std::vector<uint16_t> values;
    // Values are separated by spaces: data "10 20 300" gives three values, written from the typed
    // start address on.
    for (const std::string& token : modbus_values::SplitAtSpaces(writeDataText_)) {
        const auto v = ReadTypedWhole(
            token, {"IDC_STATIC_SET_DATA", modbus_values::kMinRegisterValue, modbus_values::kMaxRegisterValue});
        if (!v) return;
        values.push_back(static_cast<uint16_t>(*v));  // a negative value as its two's complement
    }
    // The token count must equal the typed count: count 3 with data "10 20" shows the mismatch
    // message and sends nothing.
    if (static_cast<int64_t>(values.size()) != *count) return ShowMessageByKey("MSG_MODBUS_COUNT_MISMATCH");
    if (WriteModbusRegisters(Session(), static_cast<uint16_t>(*start), values) == 0)
        LogEventPair("Set VANTA Modbus Successfully!", "设置VANTA Modbus成功!");
    else
        LogEventPair("Set VANTA Modbus unsuccessfully!", "设置VANTA Modbus失败!");
}

void CModbusAddressSet::OnReadRegisters() {
    UpdateData(true);
    // Unlike the write request, the read takes a slave address, validated first.
    const auto slave =
        ReadTypedWhole(slaveText_, {"IDC_STATIC_VANTA_ADDR", modbus_values::kMinSlave, modbus_values::kMaxSlave});
    if (!slave) return;
    const auto start =
        ReadTypedWhole(readStartText_, {"IDC_STATIC_START_ADRR2", 0, modbus_values::kMaxRegisterAddress});
    if (!start) return;
    const auto count = ReadTypedWhole(readCountText_, {"IDC_STATIC_REG_LENG2", 1, modbus_values::kMaxReadCount});
    if (!count) return;
    if (ReadModbusRegisters(Session(), static_cast<uint8_t>(*slave), static_cast<uint16_t>(*start),
                            static_cast<uint16_t>(*count)) != 0)
        return LogEventPair("Read VANTA Modbus unsuccessfully!", "Read VANTA Modbus失败!");
    // On success, the store's register text replaces the read-data edit through its bound string
    // and UpdateData(false). A failed read leaves the edit as it was.
    readDataText_ = Session().Store<ModbusData>().Get().registerText;
    UpdateData(false);
    LogEventPair("Read VANTA Modbus Successfully!", "Read VANTA Modbus成功!");
}

// ---------------------------------------------------------------- options and restart

void CModbusAddressSet::OnSetOptions() {
    std::array<uint8_t, 4> options{};
    // Byte i is 1 when the i-th box of kOptionBoxes is checked, 0 when not.
    for (size_t i = 0; i < options.size(); ++i) options[i] = Checked(kOptionBoxes[i]) ? 1 : 0;
    // The session keeps these options before the request is sent, whatever its outcome.
    Session().Store<AddressData>().Update([&](AddressData& d) { d.acquisitionOptions = options; });
    LogOutcome(SetAcquisitionOptions(Session(), options), page_events::kSetAcquisition.success,
               page_events::kSetAcquisition.failure);
}

void CModbusAddressSet::OnReadOptions() {
    // A failed request leaves the boxes as they were.
    if (GetAcquisitionOptions(Session()) != 0) return LogEventPair("Get unsuccessfully!", "获取R失败!");
    const auto options = Session().Store<AddressData>().Get().acquisitionOptions;
    // Only a byte of exactly 1 checks its box; 0 or any other value clears it.
    for (size_t i = 0; i < options.size(); ++i) SetChecked(kOptionBoxes[i], options[i] == 1);
    LogEventPair("Get Successfully!", "获取成功!");
}

void CModbusAddressSet::OnRestart() {
    if (!Confirm("Restart the logger? The connection drops and the logger collects no data until it is back.",
                 "重启数采？连接将断开，数采恢复前不采集数据。"))
        return;
    // Reached only after confirmation; zero from RestartLogger is success.
    if (Session().RestartLogger() == 0)
        LogEventPair("Restart Successfully!", "数采重启成功!");
    else
        LogEventPair("Restart unsuccessfully!", "数采重启失败!");
}

// ---------------------------------------------------------------- layout

// The table and its buttons, the register rows, the options and restart.
PageLayout CModbusAddressSet::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    // The page is 415 by 349 dialog units.
    l.widthDlu = 415;
    l.heightDlu = 349;
    // One column; no row holds more than two edits, so that the page fits
    // beside the logger panel.
    l.Column();
    // The list and the tip each take a minimum width of 280.
    l.Group(GroupBox(kManualGroup, "手动").Key("IDC_STATIC_MANUAL"))
        .Row({ListControl(kList).MinWidth(280)})
        .Row({Label(kTip, "注意：只要一台设备的ARM版本小于4，“一键配置”、“增加”、“编辑”功能不可用")
                  .Key("IDC_STATIC_SCB_TIP")
                  .MinWidth(280)});
    l.Group(GroupBox(0))
        .Row({Button(kOneKey, "一键配置").Key("IDC_BUTTON_ONE_KEY_CONFIG"),
              Button(kAdd, "增加").Key("IDC_BUTTON_MANUAL_ADD"), Button(kEdit, "编辑").Key("IDC_BUTTON_MANUAL_EDIT"),
              Button(kDelete, "删除").Key("IDC_BUTTON_MANUAL_DELETE"),
              Button(kManualConfig, "手动配置").Key("IDC_BUTTON_SUMMIT"),
              Button(kGet, "获取").Key("IDC_BUTTON_GET_MODBUS_ADDRESS2")});
    // The write rows carry no slave address; the read group below has one.
    l.Group(GroupBox(kModbusGroup, "Modus读写").Key("IDC_STATIC_GROUP_MODBUS"))
        .Row({Label(kWriteStartLabel, "起始地址").Key("IDC_STATIC_START_ADRR").AlignRight(),
              Edit(kWriteStartEdit).AlignRight(),
              Label(kWriteCountLabel, "寄存器数").Key("IDC_STATIC_REG_LENG").AlignRight(),
              Edit(kWriteCountEdit).AlignRight()})
        .Row({Label(kWriteDataLabel, "数据").Key("IDC_STATIC_SET_DATA").AlignRight(), Edit(kWriteDataEdit),
              Button(kWrite, "设置").Key("IDC_BUTTON_SETTING")});
    l.Group(GroupBox(0))
        .Row({Label(kSlaveLabel, "VANTA地址").Key("IDC_STATIC_VANTA_ADDR").AlignRight(), Edit(kSlaveEdit).AlignRight(),
              Label(kReadStartLabel, "起始地址").Key("IDC_STATIC_START_ADRR2").AlignRight(),
              Edit(kReadStartEdit).AlignRight()})
        .Row({Label(kReadCountLabel, "寄存器数").Key("IDC_STATIC_REG_LENG2").AlignRight(),
              Edit(kReadCountEdit).AlignRight(), Button(kRead, "读取").Key("IDC_BUTTON_READ")})
        .Row({Label(kReadDataLabel, "数据").Key("IDC_STATIC_READ_DATA").AlignRight(), Edit(kReadDataEdit)});
    // The four check boxes of kOptionBoxes, two per row, beside the options' Set and Read buttons
    // and the logger restart.
    l.Group(GroupBox(0))
        .Row({Check(kFastAcquisition, "常规/快速采集").Key("IDC_CHECK_Rout_Fast_Acq"),
              Check(kTimedUpgrade, "及时/定时升级").Key("IDC_CHECK_Timely_Regular_Upgrade"),
              Button(kSetOptions, "设置").Key("IDC_BUTTON_Aqu_Upgra_Set"),
              Button(kReadOptions, "读取").Key("IDC_BUTTON_Aqu_Upgra_Read")})
        .Row({Check(kPointTable, "104点表").Key("IDC_CHECK_POINTTABLE"),
              Check(kTimeSyncIp, "校时ip").Key("IDC_CHECK_TimingIp"),
              Button(kRestart, "Restart").Key("IDC_BUTTON_RESTART_LOGGER")});
    return l;
}

}  // namespace kelvora
