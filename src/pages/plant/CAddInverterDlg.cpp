/*
 * Adds or edits one record of the session's inverter address list. The constructor binds the three
 * edits to strings and, in edit mode, fills them from the stored record. OnInitDialog sets the
 * title and pushes those strings into the controls. OnOK reads them back and checks the serial,
 * box number and Modbus address in that order, stopping at the first failure. It then changes a
 * copy of the list, stamps the box number on it, stores it in one update and closes with OK.
 */
#include "pages/plant/CAddInverterDlg.h"

#include "link/TarnDataLog.h"
#include "link/requests_address.h"
#include "link/text_format.h"
#include "record/address_rules.h"
#include "record/modbus_values.h"

namespace kelvora {

CAddInverterDlg::CAddInverterDlg(PageContext& context, Mode mode, int index)
    : Page(context, kTemplateId), mode_(mode), index_(index) {
    BindText(kSerialEdit, &serialText_);
    BindText(kBoxEdit, &boxText_);
    BindText(kAddressEdit, &addressText_);
    if (mode_ == Mode::Edit && index_ >= 0) {
        // A copy of the stored list; an index past its end leaves all three edits empty instead of
        // failing.
        const auto list = Session().Store<AddressData>().Get().addressList;
        if (index_ < static_cast<int>(list.size())) {
            const InverterAddressRecord& r = list[static_cast<size_t>(index_)];
            serialText_ = r.serialNumber;
            // Both numbers are shown as plain decimals, e.g. box 3 as "3", so ReadTypedWhole can
            // read them back unchanged.
            boxText_ = FormatText("%d", r.boxNumber);
            addressText_ = FormatText("%d", r.modbusAddress);
        }
    }
}

PageLayout CAddInverterDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 157;
    l.heightDlu = 100;
    // A fixed fallback only: OnInitDialog replaces the title with the language text for adding or
    // editing.
    l.caption = "增加";
    l.absolute = true;
    // The labels start near the edge: "Modbus Address:" is their widest text.
    l.Add(Label(kSerialLabel, "逆变器序列号：").Key("IDC_STATIC_DEVICE_SN").AlignRight()).At(2, 12, 63, 8);
    l.Add(Edit(kSerialEdit)).At(68, 10, 80, 12);
    l.Add(Label(kBoxLabel, "箱变号：").Key("IDC_STATIC_XIANGBIAN").AlignRight()).At(2, 32, 63, 8);
    l.Add(Edit(kBoxEdit).AlignRight()).At(68, 30, 80, 12);
    l.Add(Label(kAddressLabel, "Modbus地址：").Key("IDC_STATIC_MODBUS_ADDRESS").AlignRight()).At(2, 52, 63, 8);
    l.Add(Edit(kAddressEdit).AlignRight()).At(68, 50, 80, 12);
    l.Add(Button(kIdOk, "确定").Key("IDOK").Default()).At(22, 76, 50, 14);
    l.Add(Button(kIdCancel, "取消").Key("IDCANCEL")).At(86, 76, 50, 14);
    return l;
}

void CAddInverterDlg::OnInitDialog() {
    View().SetTitle(Text(mode_ == Mode::Add ? "IDC_BUTTON_MANUAL_ADD" : "IDC_BUTTON_MANUAL_EDIT"));
    RelabelControls();
    // Pushes the bound strings, pre-filled in edit mode, into the edits.
    UpdateData(false);
}

void CAddInverterDlg::OnOK() {
    // Pulls the edits' texts into the bound strings; every check below reads those strings, not
    // the controls.
    UpdateData(true);
    // The serial number travels in 16 bytes: an empty or longer one would
    // reach the logger as some other inverter's.
    switch (address_rules::CheckSerial(serialText_)) {
        case address_rules::SerialProblem::Empty:
            return ShowMessageByKey("MSG_SERIAL_EMPTY");
        case address_rules::SerialProblem::TooLong:
            return ShowMessageByKey("MSG_SERIAL_TOO_LONG");
        case address_rules::SerialProblem::None:
            break;
    }
    const auto box = ReadTypedWhole(boxText_, NumberField{"IDC_STATIC_XIANGBIAN", 0, modbus_values::kMaxBoxNumber});
    // An empty result ends the handler with the dialog still open and the list untouched.
    if (!box) return;
    const auto address = ReadTypedWhole(
        addressText_, NumberField{"IDC_STATIC_MODBUS_ADDRESS", modbus_values::kMinSlave, modbus_values::kMaxSlave});
    if (!address) return;

    // The changes go to a copy, so a refusal below, such as a duplicate serial, leaves the stored
    // list as it was.
    std::vector<InverterAddressRecord> list = Session().Store<AddressData>().Get().addressList;
    InverterAddressRecord record;
    record.serialNumber = serialText_;
    record.modbusAddress = static_cast<uint8_t>(*address);
    if (mode_ == Mode::Add) {
        // Only adding compares serials; an edit replaces its record without this check.
        for (const InverterAddressRecord& r : list)
            if (r.serialNumber == serialText_) return ShowMessageByKey("IDC_STATIC_DEVICE_EXIST");
        // Not polled by the logger yet: no ARM version.
        list.push_back(record);
    } else {
        // A stale index closes the dialog as if cancelled, storing nothing.
        if (index_ < 0 || index_ >= static_cast<int>(list.size())) return Page::OnCancel();
        InverterAddressRecord& old = list[static_cast<size_t>(index_)];
        // Only the serial and Modbus address come from the form; the other fields are kept from
        // the record being replaced.
        record.secondValue = old.secondValue;
        record.armVersion = old.armVersion;
        old = record;
    }
    // The box number is applied to the whole list, not only to this record: typing 5 with three
    // records gives all three box 5.
    address_rules::SetBoxNumber(list, static_cast<uint8_t>(*box));
    Session().Store<AddressData>().Update([&](AddressData& d) { d.addressList = std::move(list); });
    // The dialog closes only after the list is stored.
    View().EndDialog(kIdOk);
}

}  // namespace kelvora
