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
    l.Group(GroupBox(1434, "遥控遥调").Key("IDC_STATIC_GROUP"))
        .Row({Label(1435, "子阵开关:").Key("IDC_STATIC_SUB_ARRAY_SWICH").AlignRight(),
              Edit(kSubArrayEdit).AlignRight().MinWidth(60), Label(0, ""),
              Button(kSetSubArray, "Set").Key("IDC_BUTTON_REMOTE_SET")})
        .Row({Label(1436, "有功功率:").Key("IDC_STATIC_ACTIVE_POWER").AlignRight(),
              Edit(kActivePowerEdit).AlignRight().MinWidth(60), Label(0, "0~Pr(KW)"),
              Button(kSetActivePower, "Set").Key("IDC_BUTTON_REMOTE_SET")})
        .Row({Label(1437, "有功功率百分比:").Key("IDC_STATIC_ACTIVE_POWER_PERC").AlignRight(),
              Edit(kPercentEdit).AlignRight().MinWidth(60), Label(0, "0~110(%)"),
              Button(kSetPercent, "Set").Key("IDC_BUTTON_REMOTE_SET")})
        .Row({Label(1438, "有功功率因数:").Key("IDC_STATIC_ACTIVE_POWER_FACTOR").AlignRight(),
              Edit(kPowerFactorEdit).AlignRight().MinWidth(60), Label(0, "1~20 80~100"),
              Button(kSetPowerFactor, "Set").Key("IDC_BUTTON_REMOTE_SET")})
        .Row({Label(1439, "无功功率:").Key("IDC_STATI_CREACTIVE_POWER").AlignRight(),
              Edit(kReactivePowerEdit).AlignRight().MinWidth(60), Label(0, "Kvar"),
              Button(kSetReactivePower, "Set").Key("IDC_BUTTON_REMOTE_SET")});
    l.Group(GroupBox(0))
        .Row({ListControl(kValueList).MinWidth(215)})
        .Row({Button(kReadButton, "Read").Key("IDC_BUTTON_REMOTE_READ")});
    return l;
}

}  // namespace kelvora
