// Template 238: one framed group, a row per command (label, value, range
// hint, Set), then the list of values read back and Read. Captions are the
// template's own; the localization keys replace the labels at start-up.
#include "pages/plant/CTarnRemoteControlSetDlg.h"

namespace kelvora {

PageLayout CTarnRemoteControlSetDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 407;
    l.heightDlu = 326;

    l.Column();
    l.Group(GroupBox(1434, "遥控遥调"))
        .Row({Label(1435, "子阵开关:").AlignRight(), Edit(kSubArrayEdit).AlignRight().MinWidth(60), Label(0, ""),
              Button(kSetSubArray, "Set")})
        .Row({Label(1436, "有功功率:").AlignRight(), Edit(kActivePowerEdit).AlignRight().MinWidth(60),
              Label(0, "0~Pr(KW)"), Button(kSetActivePower, "Set")})
        .Row({Label(1437, "有功功率百分比:").AlignRight(), Edit(kPercentEdit).AlignRight().MinWidth(60),
              Label(0, "0~110(%)"), Button(kSetPercent, "Set")})
        .Row({Label(1438, "有功功率因数:").AlignRight(), Edit(kPowerFactorEdit).AlignRight().MinWidth(60),
              Label(0, "1~20 80~100"), Button(kSetPowerFactor, "Set")})
        .Row({Label(1439, "无功功率:").AlignRight(), Edit(kReactivePowerEdit).AlignRight().MinWidth(60),
              Label(0, "Kvar"), Button(kSetReactivePower, "Set")});
    l.Group(GroupBox(0)).Row({ListControl(kValueList).MinWidth(215)}).Row({Button(kReadButton, "Read")});
    return l;
}

}  // namespace kelvora
