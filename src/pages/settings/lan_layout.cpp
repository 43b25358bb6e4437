#include "pages/settings/lan_layout.h"

namespace kelvora::lan {

namespace {

// A label, its value box and its unit on one row.
LayoutRow Reading(ControlId label, const char* caption, ControlId edit, ControlId unit, const char* unitCaption) {
    return LayoutRow{{Label(label, caption).AlignRight().MinWidth(56), Edit(edit).AlignRight().MinWidth(40),
                      Label(unit, unitCaption)}};
}

}  // namespace

PageLayout LanPageLayout() {
    PageLayout page;
    page.templateId = 130;
    page.widthDlu = 384;  // what shows beside the logger panel
    page.heightDlu = 337;

    page.Column();
    page.Group(GroupBox(1070), TitleLabel(1192, "LAN Configuration"))
        .Row({Check(1155, "DHCP Enable")})
        .Row({Label(1071, "IP :").AlignRight().MinWidth(44), IpAddress(1151)})
        .Row({Label(1072, "Subnet Mask :").AlignRight().MinWidth(44), IpAddress(1153)})
        .Row({Label(1073, "Gateway :").AlignRight().MinWidth(44), IpAddress(1154)})
        .Row({Label(1075, "DNS :").AlignRight().MinWidth(44), IpAddress(1156)})
        .Row({Button(1184, "扫描"), Button(1186, "Connect"), Button(1132, "Set")});
    auto& realtime = page.Group(GroupBox(1108), TitleLabel(1193, "Realtime Data"));
    realtime.Row({Picture(1262, 0)});
    // One row per phase keeps the group short enough for the page area.
    realtime.Row({Label(1120, "P1"), Edit(1117).AlignRight().MinWidth(30), Label(1147, "kW"), Label(1136, "I1"),
                  Edit(1114).AlignRight().MinWidth(30), Label(1144, "A"), Label(1110, "V1"),
                  Edit(1109).AlignRight().MinWidth(30), Label(1141, "V")});
    realtime.Row({Label(1139, "P2"), Edit(1118).AlignRight().MinWidth(30), Label(1122, "kW"), Label(1137, "I2"),
                  Edit(1115).AlignRight().MinWidth(30), Label(1145, "A"), Label(1134, "V2"),
                  Edit(1111).AlignRight().MinWidth(30), Label(1142, "V")});
    realtime.Row({Label(1140, "P3"), Edit(1119).AlignRight().MinWidth(30), Label(1123, "kW"), Label(1138, "I3"),
                  Edit(1116).AlignRight().MinWidth(30), Label(1146, "A"), Label(1135, "V3"),
                  Edit(1112).AlignRight().MinWidth(30), Label(1143, "V")});
    realtime.rows.push_back(Reading(1126, "Meter Power", 1127, 1128, "kW"));
    realtime.rows.push_back(Reading(1125, "Inverters Power", 1124, 1149, "kW"));
    realtime.rows.push_back(Reading(1129, "Load Power", 1130, 1148, "kW"));
    realtime.Row({Button(1131, "Refresh")});

    page.Column();
    page.Group(GroupBox(0), TitleLabel(1257, "DRED和防逆流"))
        .Row({Check(1096, "ARCB使能"), Check(1095, "DRED使能")})
        .Row({Check(1097, "高压防逆流")})
        .Row({Label(1261, "Only for Australia and New Zealand").Hidden()})
        .Row({Label(1102, "Total Capacity").MinWidth(56), Edit(1074).AlignRight().MinWidth(44), Label(1103, "kW"),
              Button(1266, "Set")})
        .Row({Label(1265, "Power Limit").MinWidth(56), Edit(1259).AlignRight().MinWidth(44), Label(1104, "kW")})
        // The Set buttons share the column of the capacity's Set.
        .Row({Label(1182, "电表CT电流比率").MinWidth(56), Edit(1181).AlignRight().MinWidth(44), Label(0, ""),
              Button(1183, "Set")})
        .Row({Label(1190, "电表PT电压比率").MinWidth(56), Edit(1191).AlignRight().MinWidth(44), Label(0, ""),
              Button(1194, "Set")})
        .Row({Button(1256, "读取参数")});
    page.Group(GroupBox(0), TitleLabel(1258, "RCR"))
        .Row({Check(1251, "RCR使能")})
        .Row({Label(1260, "Only for Germany")});

    // Ports, SCB and relays continue the second column: three columns do not
    // fit beside the logger panel, and scrolling down reads better than sideways.
    page.Group(GroupBox(0), TitleLabel(1263, "Port Configuration"))
        .Row({Check(1229, "端口1"), Label(1232, "Device Amount"), Edit(1205).AlignRight().MinWidth(28)})
        .Row({Check(1230, "COM2"), Label(1233, "Device Amount"), Edit(1206).AlignRight().MinWidth(28)})
        .Row({Check(1231, "COM3"), Label(1234, "Device Amount"), Edit(1207).AlignRight().MinWidth(28)})
        .Row({Button(1228, "设置")});
    page.Group(GroupBox(0), TitleLabel(1264, "SCB Configuration"))
        .Row({Label(1105, "设备数量：").MinWidth(40), Edit(1076).AlignRight().MinWidth(28)})
        .Row({Label(1267, "箱变号：").MinWidth(40), Edit(1500).AlignRight().MinWidth(28)})
        .Row({Button(1185, "设置"), Button(1187, "读取")})
        .Row({Label(1106, "协议选择："), Button(1188, "自定义"), Button(1189, "Modbus")})
        .Row({Radio(1602, "自定义").Hidden().GroupStart(), Radio(1603, "Modbus").Hidden(),
              Button(1195, "设置").Hidden()});
    page.Group(GroupBox(0, "OVGR/RPR"))
        .Row({Radio(1407, "OVGR").GroupStart(), Radio(1408, "RPR")})
        .Row({Check(1409, "功能开关"), ThreeStateCheck(1410, "接点初始状态")})
        .Row({Label(1414, "常闭:勾选 常开:不勾选 默认:其他")})
        .Row({Label(1412, "恢复时间"), Edit(1411).AlignRight().MinWidth(28), Label(0, "*0.5s")})
        .Row({Button(1000, "读取"), Button(1240, "设置")});
    return page;
}

}  // namespace kelvora::lan
