// Template 900: the APN group with its title bar, then the signal check.
// The template's SMS and portal-status controls stay hidden for the life of
// the page and take no part in it, so they are left out. The password box
// is masked, with a box of ours that shows it.
#include "pages/settings/CGPRSDialog.h"

namespace kelvora {

PageLayout CGPRSDialog::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 402;
    l.heightDlu = 285;

    l.Column();
    l.Group(GroupBox(1049), TitleLabel(kTitle, "APN Configuration").Key("IDC_STATIC_TEXT_APNCONFIG_GPRS"))
        .Row({Label(kApnLabel, "APN:").Key("IDC_STATIC_GPRA_APN").AlignRight(), Edit(kApnEdit).MinWidth(120)})
        .Row({Label(kUserLabel, "User:").Key("IDC_STATIC_GPRS_USER").AlignRight(), Edit(kUserEdit).MinWidth(120)})
        .Row({Label(kPasswordLabel, "Password:").Key("IDC_STATIC_GPRS_PASSWORD").AlignRight(),
              Edit(kPasswordEdit).Masked().MinWidth(120),
              Check(kShowPassword, "Show").Key("IDC_CHECK_GPRS_SHOW_PASSWORD")})
        .Row({Button(kSetButton, "Set").Key("IDC_BUTTON_SMS_SET")});
    l.Group(GroupBox(0))
        .Row({Label(kSignalLabel, "信号强度:").Key("IDC_STATIC_GPRS_BASESTATION_CONNECT_STATUS").AlignRight(),
              Edit(kSignalEdit).ReadOnly().AlignRight().MinWidth(40), Picture(kSignalIcon, 0).Hidden().MinWidth(16),
              Button(kCheckButton, "Check").Key("IDC_BUTTON_BASE_STATION_GET")});
    return l;
}

}  // namespace kelvora
