#include "pages/settings/lan_layout.h"

namespace kelvora::lan {

namespace {

// A reading: its label, its value box and its unit.
std::vector<ControlSpec> Reading(ControlId label, const char* caption, ControlId edit, ControlId unit,
                                 const char* unitCaption) {
    return {Label(label, caption).AlignRight(), Edit(edit).AlignRight().MinWidth(30), Label(unit, unitCaption)};
}

LayoutRow Readings(std::initializer_list<std::vector<ControlSpec>> readings) {
    LayoutRow row;
    for (const auto& r : readings) row.controls.insert(row.controls.end(), r.begin(), r.end());
    return row;
}

}  // namespace

PageLayout LanPageLayout() {
    PageLayout page;
    page.templateId = 130;
    page.widthDlu = 384;  // what shows beside the logger panel
    page.heightDlu = 337;

    // Two columns of settings and, below them when DRED, ARCB or the
    // high-voltage limit shows it, the real-time readings across the page:
    // all of it fits beside the logger panel without scrolling.
    page.Column();
    page.Group(GroupBox(1070), TitleLabel(1192, "LAN Configuration"))
        .Row({Check(1155, "DHCP Enable")})
        .Row({Label(1071, "IP :").AlignRight().MinWidth(40), IpAddress(1151)})
        .Row({Label(1072, "Subnet Mask :").AlignRight().MinWidth(40), IpAddress(1153)})
        .Row({Label(1073, "Gateway :").AlignRight().MinWidth(40), IpAddress(1154)})
        .Row({Label(1075, "DNS :").AlignRight().MinWidth(40), IpAddress(1156)})
        .Row({Button(1184, "扫描"), Button(1186, "Connect"), Button(1132, "Set")});
    page.Group(GroupBox(0), TitleLabel(1263, "Port Configuration"))
        .Row({Check(1229, "端口1"), Label(1232, "Device Amount"), Edit(1205).AlignRight().MinWidth(28)})
        .Row({Check(1230, "COM2"), Label(1233, "Device Amount"), Edit(1206).AlignRight().MinWidth(28)})
        .Row({Check(1231, "COM3"), Label(1234, "Device Amount"), Edit(1207).AlignRight().MinWidth(28),
              Button(1228, "设置")});
    page.Group(GroupBox(0), TitleLabel(1264, "SCB Configuration"))
        .Row({Label(1105, "设备数量："), Edit(1076).AlignRight().Digits().MinWidth(28)})
        .Row({Label(1267, "箱变号："), Edit(1500).AlignRight().Digits().MinWidth(28)})
        .Row({Button(1185, "设置"), Button(1187, "读取")})
        .Row({Label(1106, "协议选择："), Button(1188, "自定义"), Button(1189, "Modbus")})
        .Row({Radio(1602, "自定义").Hidden().GroupStart(), Radio(1603, "Modbus").Hidden(),
              Button(1195, "设置").Hidden()});

    page.Column();
    page.Group(GroupBox(0), TitleLabel(1257, "DRED和防逆流"))
        .Row({Check(1096, "ARCB使能"), Check(1095, "DRED使能")})
        .Row({Check(1097, "高压防逆流")})
        .Row({Label(1261, "Only for Australia and New Zealand").Hidden()})
        // Wide enough for the logger's widest values: 4294967.295, -2147483.648.
        .Row({Label(1102, "Total Capacity"), Edit(1074).AlignRight().MinWidth(56), Label(1103, "kW"),
              Button(1266, "Set")})
        .Row({Label(1265, "Power Limit"), Edit(1259).AlignRight().MinWidth(56), Label(1104, "kW")})
        // The Set buttons share the column of the capacity's Set.
        .Row({Label(1182, "电表CT电流比率"), Edit(1181).AlignRight().MinWidth(56), Label(0, ""), Button(1183, "Set")})
        .Row({Label(1190, "电表PT电压比率"), Edit(1191).AlignRight().MinWidth(56), Label(0, ""), Button(1194, "Set")})
        .Row({Button(1256, "读取参数")});
    page.Group(GroupBox(0), TitleLabel(1258, "RCR"))
        .Row({Check(1251, "RCR使能")})
        .Row({Label(1260, "Only for Germany")});
    page.Group(GroupBox(0, "OVGR/RPR"))
        .Row({Radio(1407, "OVGR").GroupStart(), Radio(1408, "RPR")})
        .Row({Check(1409, "功能开关"), ThreeStateCheck(1410, "接点初始状态")})
        .Row({Label(1414, "常闭:勾选 常开:不勾选 默认:其他")})
        .Row({Label(1412, "恢复时间"), Edit(1411).AlignRight().MinWidth(36), Label(0, "*0.5s")})
        .Row({Button(1000, "读取"), Button(1240, "设置")});

    page.Column().wide = true;
    auto& realtime = page.Group(GroupBox(1108), TitleLabel(1193, "Realtime Data"));
    // One row per phase, with the plant's totals at its end.
    realtime.rows.push_back(
        Readings({Reading(1120, "P1", 1117, 1147, "kW"), Reading(1136, "I1", 1114, 1144, "A"),
                  Reading(1110, "V1", 1109, 1141, "V"), Reading(1126, "Meter Power", 1127, 1128, "kW")}));
    realtime.rows.push_back(
        Readings({Reading(1139, "P2", 1118, 1122, "kW"), Reading(1137, "I2", 1115, 1145, "A"),
                  Reading(1134, "V2", 1111, 1142, "V"), Reading(1125, "Inverters Power", 1124, 1149, "kW")}));
    LayoutRow last = Readings({Reading(1140, "P3", 1119, 1123, "kW"), Reading(1138, "I3", 1116, 1146, "A"),
                               Reading(1135, "V3", 1112, 1143, "V"), Reading(1129, "Load Power", 1130, 1148, "kW")});
    last.controls.push_back(Button(1131, "Refresh"));
    // The group's title bar image; the title label carries it here.
    last.controls.push_back(Picture(1262, 0));
    realtime.rows.push_back(std::move(last));
    return page;
}

}  // namespace kelvora::lan
