/*
 * Two small modal pages used by the LAN page: one asks whether the inverter is single-phase or
 * three-phase, and the other confirms a protocol change. Each page builds its controls in Layout,
 * replaces the default captions with translated texts in OnInitDialog, and ends the dialog from a
 * button handler. phaseType is public so the caller can read the choice once the dialog has ended.
 */
#include "pages/settings/lan_dialogs.h"

namespace kelvora {

namespace {
constexpr ControlId kTypeGroup = 1268, kSinglePhase = 1267, kThreePhase = 1269, kTypeOk = 1186;
constexpr ControlId kConfirmOk = 123, kConfirmCancel = 124, kConfirmText = 125;
}  // namespace

CConfigInverter::CConfigInverter(PageContext& context) : Page(context, kTemplateId) {
    OnClick(kTypeOk, [this] { OnConfirm(); });
}

PageLayout CConfigInverter::Layout() const {
    PageLayout layout;
    layout.templateId = kTemplateId;
    layout.widthDlu = 220;
    layout.heightDlu = 95;
    layout.caption = "Config";
    layout.Group(GroupBox(kTypeGroup, "Config Inverter"))
        .Row({Radio(kSinglePhase, "Single term inverter").GroupStart()})
        .Row({Radio(kThreePhase, "Three inverter")});
    layout.buttonRow.push_back(Button(kTypeOk, "OK").Default());
    return layout;
}

// No type starts selected, so OK alone chooses nothing.
void CConfigInverter::OnInitDialog() {
    View().SetTitle(Text("IDC_MY_CONFIG"));
    View().SetText(kTypeGroup, Text("IDC_STATIC_INVERTER"));
    View().SetText(kSinglePhase, Text("IDC_RADIO_CONFIG_SIGLE"));
    View().SetText(kThreePhase, Text("IDC_RADIO_CONFIG_THREE"));
    View().SetText(kTypeOk, Text("IDC_BUTTON_CONFIGINVERTER"));
    View().SetCheck(kSinglePhase, kUnchecked);
    View().SetCheck(kThreePhase, kUnchecked);
}

void CConfigInverter::OnConfirm() {
    // Both checks run in turn. The radios form one group, so at most one is checked. With neither
    // checked, phaseType keeps its earlier value, which is 0 on a fresh dialog.
    if (View().GetCheck(kSinglePhase) == kChecked) phaseType = 1;
    if (View().GetCheck(kThreePhase) == kChecked) phaseType = 2;
    // OK ends the dialog whether or not a type was chosen, so an OK result alone does not mean
    // phaseType is set.
    View().EndDialog(kIdOk);
}

CComfirmDialog::CComfirmDialog(PageContext& context, int currentProtocol)
    : Page(context, kTemplateId), currentProtocol_(currentProtocol) {
    // OK and Cancel only end the dialog with their result; this dialog stores nothing.
    OnClick(kConfirmOk, [this] { View().EndDialog(kIdOk); });
    OnClick(kConfirmCancel, [this] { View().EndDialog(kIdCancel); });
}

PageLayout CComfirmDialog::Layout() const {
    PageLayout layout;
    layout.templateId = kTemplateId;
    layout.widthDlu = 229;
    layout.heightDlu = 76;
    // The Chinese caption and button texts are defaults, which OnInitDialog replaces with
    // translated texts.
    layout.Group(GroupBox(0)).Row({Label(kConfirmText, "请确认是否要切换到逆变器协议？")});
    layout.buttonRow.push_back(Button(kConfirmOk, "确定").Default());
    layout.buttonRow.push_back(Button(kConfirmCancel, "取消"));
    return layout;
}

// The question names the protocol the logger would change to.
void CComfirmDialog::OnInitDialog() {
    // Protocol 1 asks about changing to Modbus and protocol 2 about changing to the inverter
    // protocol; any other value gets the generic question.
    const char* key = currentProtocol_ == 1   ? "IDC_STATIC_COMFIRM_INFO_MODBUS"
                      : currentProtocol_ == 2 ? "IDC_STATIC_COMFIRM_INFO_INVERTER"
                                              : "IDC_STATIC_COMFIRM_INFO_PROTOCOL";
    View().SetText(kConfirmText, Text(key));
    View().SetText(kConfirmOk, Text("IDC_BUTTON_COMFIRE_OK"));
    View().SetText(kConfirmCancel, Text("IDC_BUTTON_COMFIRE_CANCEL"));
}

}  // namespace kelvora
