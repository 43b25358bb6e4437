/*
 * Shows and sends the logger's protocol settings: five on/off switches, eight 16-bit values and
 * three IPv4 addresses. Get reads them from the logger into the session's ProtocolSettings store,
 * and LoadProtocolSettings copies the store into the controls. Set goes the other way: it checks
 * every typed value before storing and sending. The value texts are bound to valueTexts_, so
 * UpdateData(true) must run before they are read and UpdateData(false) after they are changed.
 */
#include "pages/settings/CAgreementSetDlg.h"

#include "link/TarnDataLog.h"
#include "link/requests_protocol.h"
#include "link/text_format.h"
#include "record/NumberReader.h"
#include "record/page_events.h"

namespace kelvora {

using namespace protocol;

namespace {

// The on and off buttons of each switch, in the order of protocol::Switch.
struct SwitchButtons {
    ControlId on, off;
};
// Indexed by switch number; Set sends 1 when the on button is checked and 0 otherwise, whatever
// the off button shows.
constexpr SwitchButtons kSwitchButtons[kSwitchCount] = {
    {CAgreementSetDlg::kIecOn, CAgreementSetDlg::kIecOff},
    {CAgreementSetDlg::kDeravmOn, CAgreementSetDlg::kDeravmOff},
    {CAgreementSetDlg::kModbusOn, CAgreementSetDlg::kModbusOff},
    {CAgreementSetDlg::kOutputControlOn, CAgreementSetDlg::kOutputControlOff},
    {CAgreementSetDlg::kOvgrOn, CAgreementSetDlg::kOvgrOff},
};

// Same order as ProtocolSettings' values and kValueFields, which pair with it by index.
constexpr ControlId kValueEdits[kValueCount] = {
    CAgreementSetDlg::kIecPort1Edit, CAgreementSetDlg::kRtu1Edit,    CAgreementSetDlg::kIecPort2Edit,
    CAgreementSetDlg::kRtu2Edit,     CAgreementSetDlg::kCom1RtuEdit, CAgreementSetDlg::kCom2RtuEdit,
    CAgreementSetDlg::kCom3RtuEdit,  CAgreementSetDlg::kCom4RtuEdit,
};

constexpr ControlId kAddressBoxes[] = {CAgreementSetDlg::kTimingIp, CAgreementSetDlg::kAgc1Ip,
                                       CAgreementSetDlg::kAgc2Ip};

// Each value travels in 16 bits; a refusal names its field.
constexpr NumberField kValueFields[kValueCount] = {
    {"IDC_STATIC_IEC_PORT1", 0, 65535}, {"IDC_STATIC_IEC_RTU1", 0, 65535}, {"IDC_STATIC_IEC_PORT2", 0, 65535},
    {"IDC_STATIC_IEC_RTU2", 0, 65535},  {"IDC_STATIC_COM1_RTU", 0, 65535}, {"IDC_STATIC_COM2_RTU", 0, 65535},
    {"IDC_STATIC_COM3_RTU", 0, 65535},  {"IDC_STATIC_COM4_RTU", 0, 65535},
};

// Switching IEC 60870-5-104 off clears its ports and RTU addresses;
// switching DERAVM off clears the COM RTU addresses, but Set leaves COM4 as
// typed.
constexpr int kIecValuesFirst = kIecPort1, kIecValuesCount = 4;
// Set clears only COM1 to COM3, the first three of the four DERAVM values.
constexpr int kDeravmValuesFirst = kCom1Rtu, kDeravmValuesCount = 4, kDeravmValuesClearedBySet = 3;

}  // namespace

CAgreementSetDlg::CAgreementSetDlg(PageContext& context) : Page(context, kTemplateId) {
    for (int k = 0; k < kValueCount; ++k) BindText(kValueEdits[k], &valueTexts_[k]);
    OnClick(kSetButton, [this] { OnSet(); });
    OnClick(kGetButton, [this] { OnGet(); });
    // The off buttons clear their values at once, before any Set.
    OnClick(kIecOff, [this] { OnIecOff(); });
    OnClick(kDeravmOff, [this] { OnDeravmOff(); });
}

void CAgreementSetDlg::OnInitDialog() {
    ApplyLanguage();
    LoadProtocolSettings();
    UpdateData(false);
}

void CAgreementSetDlg::ApplyLanguage() { RelabelControls(); }

void CAgreementSetDlg::OnGroupsRestored(const std::vector<std::string>& groups) {
    // After a restore that wrote the protocol group, the page reads it again so it shows the
    // logger's values.
    if (Restored(groups, "protocol")) OnGet();
}

void CAgreementSetDlg::LoadProtocolSettings() {
    const ProtocolSettings s = Session().Store<ProtocolSettings>().Get();
    for (int k = 0; k < kValueCount; ++k) valueTexts_[k] = FormatText("%d", static_cast<int>(s.values[k]));
    for (size_t a = 0; a < s.addresses.size(); ++a) {
        const auto& o = s.addresses[a];
        View().SetAddress(kAddressBoxes[a],
                          (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | uint32_t{o[3]});
    }
    for (int k = 0; k < kSwitchCount; ++k) {
        // A switch value other than 0 or 1 leaves both of its buttons unchecked.
        SetChecked(kSwitchButtons[k].on, s.switches[k] == 1);
        SetChecked(kSwitchButtons[k].off, s.switches[k] == 0);
    }
    UpdateData(false);
}

void CAgreementSetDlg::OnSet() {
    UpdateData(true);
    ProtocolSettings s;
    for (int k = 0; k < kSwitchCount; ++k) s.switches[k] = Checked(kSwitchButtons[k].on) ? 1 : 0;
    // A switched-off function's values go as 0. DERAVM's clears only three
    // of its four boxes: the user hears which, when something else was
    // typed there.
    auto clears = [this](int first, int count) {
        bool typed = false;
        for (int k = first; k < first + count; ++k) {
            // A box counts as typed when it is not blank and does not read as zero.
            if (!TrimBlanks(valueTexts_[k]).empty() && ReadWholeNumber(valueTexts_[k]) != int64_t{0}) typed = true;
            valueTexts_[k] = "0";
        }
        return typed;
    };
    // The IEC result is ignored, so its values are cleared without a message.
    if (!s.switches[kIec104]) clears(kIecValuesFirst, kIecValuesCount);
    if (!s.switches[kDeravm] && clears(kDeravmValuesFirst, kDeravmValuesClearedBySet)) {
        // The controls show the zeros before the message appears.
        UpdateData(false);
        ShowMessageByKey("MSG_PROTOCOL_DERAVM_OFF_CLEARS");
    }
    // The controls show what is sent.
    UpdateData(false);
    for (int k = 0; k < kValueCount; ++k) {
        // An empty box sends 0, as a switched-off value does.
        if (TrimBlanks(valueTexts_[k]).empty()) continue;
        const auto value = ReadTypedWhole(valueTexts_[k], kValueFields[k]);
        // A refused value stops Set before anything is stored or sent, and the values read before
        // it are dropped.
        if (!value) return;
        // Every field's range is 0..65535, so the cast keeps the value.
        s.values[k] = static_cast<uint16_t>(*value);
    }
    for (size_t a = 0; a < s.addresses.size(); ++a) {
        const uint32_t v = View().Address(kAddressBoxes[a]);
        s.addresses[a] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v)};
    }
    // The store is set before SetProtocolSettings is called with the session.
    Session().Store<ProtocolSettings>().Set(s);
    LogOutcome(SetProtocolSettings(Session()), page_events::kSetProtocol.success, page_events::kSetProtocol.failure);
}

void CAgreementSetDlg::OnGet() {
    const int result = GetProtocolSettings(Session());
    LogOutcome(result, {"Get Successfully!", "获取成功!"}, {"Get unsuccessfully!", "获取失败!"});
    // A failed read leaves the controls as they were.
    if (result == 0) LoadProtocolSettings();
}

void CAgreementSetDlg::OnIecOff() { ClearValues(kIecValuesFirst, kIecValuesCount); }

// Unlike Set, this clears all four DERAVM values, COM4 included.
void CAgreementSetDlg::OnDeravmOff() { ClearValues(kDeravmValuesFirst, kDeravmValuesCount); }

void CAgreementSetDlg::ClearValues(int first, int count) {
    // What the user typed in the other boxes stays.
    UpdateData(true);
    // Only the store changes here; nothing goes to the logger until Set.
    Session().Store<ProtocolSettings>().Update([&](ProtocolSettings& s) {
        for (int k = first; k < first + count; ++k) s.values[k] = 0;
    });
    for (int k = first; k < first + count; ++k) valueTexts_[k] = "0";
    UpdateData(false);
}

}  // namespace kelvora
