// Template 216: two columns of sections, each with its title bar. Captions
// are the template's own; the localization keys replace most at start-up.
#include "pages/plant/CPowerSetting.h"

namespace kelvora {

// Lays out the page in dialog units, 406 wide and 315 high. Each Column() call opens a column,
// groups stack down it, and a Row places its controls left to right. The keys name the captions
// that RelabelControls replaces.
PageLayout CPowerSetting::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 406;
    l.heightDlu = 315;

    l.Column();
    // The title's key is the same one kActivePowerField names its field by, so the field's message
    // uses this section's title.
    l.Group(GroupBox(1269), TitleLabel(1279, "设置有功输出").Key("IDC_STATIC_REAL_POWER1"))
        .Row({Label(1281, "Active Power:").Key("IDC_STATIC_REAL_POWER2").AlignRight(),
              Edit(kActivePowerEdit).AlignRight().MinWidth(36), Label(1272, "%"),
              Label(1276, "（0~110）").Key("IDC_STATIC_NOTE_RANGE1"),
              Button(kSetActivePower, "Set").Key("IDC_BUTTON_SET_REAL_POWER")});
    // The [-0.99,-0.8]U[0.8,1] note is only a caption; the PF output value is judged by the write,
    // not by this layout.
    l.Group(GroupBox(1270), TitleLabel(1278, "设置功率因素输出").Key("IDC_STATIC_PF_OUT1"))
        .Row({Label(1282, "功率因素").Key("IDC_STATIC_PF_OUT2").AlignRight(),
              Edit(kPfOutputEdit).AlignRight().MinWidth(36),
              Label(1273, "[-0.99,-0.8]U[0.8,1]").Key("IDC_STATIC_NOTE_RANGE2"),
              Button(kSetPfOutput, "Set").Key("IDC_BUTTON_SET_PF_OUTPUT")});
    // Every row control in this section, the check box included, is in kCompensationGroup, so
    // EnableCompensationGroup greys the whole section apart from its box and title.
    l.Group(GroupBox(1271), TitleLabel(1280, "设置无功补偿").Key("IDC_STATIC_REACTIVE_POWER1"))
        .Row({Check(kCompensationCheck, "启用无功补偿").Key("IDC_CHECK_POWER_FEEDBACK")})
        .Row({Label(1284, "CT:").Key("IDC_STATIC_CT_POWER").AlignRight(), Edit(kCtEdit).AlignRight().MinWidth(36),
              Label(1286, "（1~65535）").Key("IDC_STATIC_NOTE_RATE4")})
        .Row({Label(1285, "功率因素：").Key("IDC_STATIC_POWER_FACTOR").AlignRight(),
              Edit(kPfEdit).AlignRight().MinWidth(36),
              Label(1275, "[-0.99,-0.9]U[0.9,1]").Key("IDC_STATIC_NOTE_RANGE3")})
        .Row({Button(kSetCtAndPf, "Set").Key("IDC_BUTTON_REACTIVE_POWER"),
              Button(kReadCtAndPf, "Read").Key("IDC_BUTTON_REACTIVE_POWER_READ")})
        .Row({Label(1283, "并网功率因素反馈值：").Key("IDC_STATIC_REBACK_NUM").AlignRight(),
              Edit(kPfFeedbackEdit).ReadOnly().AlignRight().MinWidth(44),
              Button(kReadFeedback, "Read").Key("IDC_BUTTON_REBACK_NUM")});

    // The right column holds the sections that EnableCompensationGroup never touches, so they stay
    // usable without a live connection.
    l.Column();
    // The logger's widest values shown whole: a capacity of ten digits, a
    // limit current as "%f" (16.000000 and more).
    l.Group(GroupBox(0), TitleLabel(1287, "英国安规").Key("IDC_STATIC_UK_Safety_Regulations"))
        .Row({Label(1288, "装机容量：").Key("IDC_STATIC_Installed_capacity").AlignRight(),
              Edit(kCapacityEdit).AlignRight().MinWidth(56), Label(1274, "KW")})
        .Row({Label(1289, "限制电流：").Key("IDC_STATIC_Limit_Current").AlignRight(),
              Edit(kLimitCurrentEdit).AlignRight().MinWidth(56), Label(1277, "A")})
        .Row({Label(1290, "低压环境：").Key("IDC_STATIC_LowVolt_Environment").AlignRight(),
              Radio(kLowVoltageRadio, "").GroupStart()})
        .Row({Label(1291, "高压环境：").Key("IDC_STATIC_HighVolt_Environment").AlignRight(),
              Radio(kHighVoltageRadio, "")})
        .Row({Button(kSetUkSafety, "Set").Key("IDC_BUTTON_SAFTY_REGULATION_SET"),
              Button(kReadUkSafety, "Read").Key("IDC_BUTTON_SAFTY_REGULATION_READ"),
              Button(kResetCls, "CLS重置").Key("IDC_BUTTON_CLSReSet")});
    // This group box has no title bar. GroupStart on the single-phase radio begins a new radio
    // group, so the three wiring radios exclude one another but not the two voltage radios above
    // them.
    l.Group(GroupBox(0))
        // One wiring per row: the choices stay readable beside the logger panel.
        .Row({Label(1292, "单相模式：").Key("IDC_STATIC_SinglePhase_Mode").AlignRight(),
              Radio(kSinglePhaseRadio, "").GroupStart()})
        .Row({Label(1293, "三线三相：").Key("IDC_STATIC_ThreeWire_ThreePhase").AlignRight(),
              Radio(kThreeWireThreePhaseRadio, "")})
        .Row({Label(1294, "三线四相：").Key("IDC_STATIC_ThreeWire_fourPhase").AlignRight(),
              Radio(kThreeWireFourPhaseRadio, "")})
        .Row({Button(kSetWiring, "Set").Key("IDC_BUTTON_SEGMENT_MODE_SET"),
              Button(kReadWiring, "Read").Key("IDC_BUTTON_SEGMENT_MODE_READ")})
        .Row({Check(kTimeoutEnableCheck, "超时使能").Key("IDC_CHECK_Timeout_Enable")})
        .Row({Label(1296, "超时时间：").Key("IDC_STATIC_Timeout_Time").AlignRight(),
              Edit(kTimeoutEdit).AlignRight().MinWidth(40), Label(1295, "(2~600S)")})
        .Row({Button(kSetTimeout, "Set").Key("IDC_BUTTON_TIMEOUT_ENABLE_SET"),
              Button(kReadTimeout, "Read").Key("IDC_BUTTON_TIMEOUT_READ")})
        // Wide enough for the English note on two lines at most.
        .Row({Label(1297, "Note: When anti backflow is not enabled, the timeout setting should be greater than 60S.")
                  .Key("IDC_STATIC_PSNote")
                  .MinWidth(160)});
    // Returned by value; the layout holds ids and captions only, and no handlers.
    return l;
}

}  // namespace kelvora
