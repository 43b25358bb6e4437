/*
 * Provides a page with one limit edit and a Set button. The constructor binds the edit and wires
 * the click, and OnInitDialog relabels the page and fills the edit. OnSet reads the text back and
 * checks it as a whole number from 0 to 65535; a valid limit is not used any further.
 */
#include "pages/plant/CAlarmSetDlg.h"

namespace kelvora {

CAlarmSetDlg::CAlarmSetDlg(PageContext& context) : Page(context, kTemplateId) {
    BindText(kLimitEdit, &limitText_);
    OnClick(kSet, [this] { OnSet(); });
}

PageLayout CAlarmSetDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.Column();
    l.Group(GroupBox(0), TitleLabel(kTitle, "Alarms").Key("IDC_STATIC_ALARM_TITLE"))
        .Row({Label(kLimitLabel, "Limit:").Key("IDC_STATIC_ALARM_LIMIT").AlignRight(), Edit(kLimitEdit).MinWidth(60),
              Button(kSet, "Set").Key("IDC_BUTTON_ALARM_SET")});
    return l;
}

void CAlarmSetDlg::OnInitDialog() {
    ApplyLanguage();
    UpdateData(false);
}

void CAlarmSetDlg::OnSet() {
    UpdateData(true);
    if (!ReadTypedWhole(limitText_, NumberField{"IDC_STATIC_ALARM_LIMIT", 0, 65535})) return;
}

}  // namespace kelvora
