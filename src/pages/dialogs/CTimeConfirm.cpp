/*
 * Asks whether the current time is correct. The layout carries Chinese template captions, and
 * OnInitDialog replaces them with the texts of the current language; OK (1) answers yes and Cancel
 * (2) answers no.
 */
#include "pages/dialogs/CTimeConfirm.h"

namespace kelvora {

PageLayout CTimeConfirm::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 195;
    l.heightDlu = 116;
    l.caption = "提示框";
    l.absolute = true;
    l.Add(Label(kQuestion, "当前时间是否正确？")).At(20, 24, 155, 40);
    l.Add(Button(kIdOk, "是").Default()).At(30, 84, 56, 16);
    l.Add(Button(kIdCancel, "否")).At(109, 84, 56, 16);
    return l;
}

// Each caption is replaced, including the title, so the template's Chinese captions stay only when
// the language file yields them.
void CTimeConfirm::OnInitDialog() {
    // The caption follows the language like the rest of the dialog.
    View().SetTitle(Text("IDD_TIME_CONFIRM_Title"));
    View().SetText(kQuestion, Text("IDC_STATIC_COMFIRM"));
    View().SetText(kIdOk, Text("IDOK"));
    View().SetText(kIdCancel, Text("IDCANCEL"));
}

}  // namespace kelvora
