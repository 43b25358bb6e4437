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
    l.Group(GroupBox(1049), TitleLabel(kTitle, "APN Configuration"))
        .Row({Label(kApnLabel, "APN:").AlignRight(), Edit(kApnEdit).MinWidth(120)})
        .Row({Label(kUserLabel, "User:").AlignRight(), Edit(kUserEdit).MinWidth(120)})
        .Row({Label(kPasswordLabel, "Password:").AlignRight(), Edit(kPasswordEdit).Masked().MinWidth(120),
              Check(kShowPassword, "Show")})
        .Row({Button(kSetButton, "Set")});
    l.Group(GroupBox(0))
        .Row({Label(kSignalLabel, "信号强度:").AlignRight(), Edit(kSignalEdit).ReadOnly().AlignRight().MinWidth(40),
              Picture(kSignalIcon, 0).Hidden().MinWidth(16), Button(kCheckButton, "Check")});
    return l;
}

}  // namespace kelvora
