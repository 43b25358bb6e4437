// Template 216: two columns of sections, each with its title bar. Captions
// are the template's own; the localization keys replace most at start-up.
#include "pages/plant/CPowerSetting.h"

namespace kelvora {

PageLayout CPowerSetting::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 406;
    l.heightDlu = 315;

    l.Column();
    l.Group(GroupBox(1269), TitleLabel(1279, "设置有功输出"))
        .Row({Label(1281, "Active Power:").AlignRight(), Edit(kActivePowerEdit).AlignRight().MinWidth(36),
              Label(1272, "%"), Label(1276, "（0~110）"), Button(kSetActivePower, "Set")});
    l.Group(GroupBox(1270), TitleLabel(1278, "设置功率因素输出"))
        .Row({Label(1282, "功率因素").AlignRight(), Edit(kPfOutputEdit).AlignRight().MinWidth(36),
              Label(1273, "[-0.99,-0.8]U[0.8,1]"), Button(kSetPfOutput, "Set")});
    l.Group(GroupBox(1271), TitleLabel(1280, "设置无功补偿"))
        .Row({Check(kCompensationCheck, "启用无功补偿")})
        .Row({Label(1284, "CT:").AlignRight(), Edit(kCtEdit).AlignRight().MinWidth(36), Label(1286, "（1~65535）")})
        .Row({Label(1285, "功率因素：").AlignRight(), Edit(kPfEdit).AlignRight().MinWidth(36),
              Label(1275, "[-0.99,-0.9]U[0.9,1]")})
        .Row({Button(kSetCtAndPf, "Set"), Button(kReadCtAndPf, "Read")})
        .Row({Label(1283, "并网功率因素反馈值：").AlignRight(),
              Edit(kPfFeedbackEdit).ReadOnly().AlignRight().MinWidth(44), Button(kReadFeedback, "Read")});

    l.Column();
    // The logger's widest values shown whole: a capacity of ten digits, a
    // limit current as "%f" (16.000000 and more).
    l.Group(GroupBox(0), TitleLabel(1287, "英国安规"))
        .Row({Label(1288, "装机容量：").AlignRight(), Edit(kCapacityEdit).AlignRight().MinWidth(56), Label(1274, "KW")})
        .Row({Label(1289, "限制电流：").AlignRight(), Edit(kLimitCurrentEdit).AlignRight().MinWidth(56),
              Label(1277, "A")})
        .Row({Label(1290, "低压环境：").AlignRight(), Radio(kLowVoltageRadio, "").GroupStart()})
        .Row({Label(1291, "高压环境：").AlignRight(), Radio(kHighVoltageRadio, "")})
        .Row({Button(kSetUkSafety, "Set"), Button(kReadUkSafety, "Read"), Button(kResetCls, "CLS重置")});
    l.Group(GroupBox(0))
        // One wiring per row: the choices stay readable beside the logger panel.
        .Row({Label(1292, "单相模式：").AlignRight(), Radio(kSinglePhaseRadio, "").GroupStart()})
        .Row({Label(1293, "三线三相：").AlignRight(), Radio(kThreeWireThreePhaseRadio, "")})
        .Row({Label(1294, "三线四相：").AlignRight(), Radio(kThreeWireFourPhaseRadio, "")})
        .Row({Button(kSetWiring, "Set"), Button(kReadWiring, "Read")})
        .Row({Check(kTimeoutEnableCheck, "超时使能")})
        .Row({Label(1296, "超时时间：").AlignRight(), Edit(kTimeoutEdit).AlignRight().MinWidth(40),
              Label(1295, "(2~600S)")})
        .Row({Button(kSetTimeout, "Set"), Button(kReadTimeout, "Read")})
        // Wide enough for the English note on two lines at most.
        .Row({Label(1297, "Note: When anti backflow is not enabled, the timeout setting should be greater than 60S.")
                  .MinWidth(160)});
    return l;
}

}  // namespace kelvora
