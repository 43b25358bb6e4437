/*
 * Builds the declarative layout of the LAN settings page as three columns of grouped controls,
 * each control given its ID and default caption, and most of them a translation key. The first two
 * columns hold the network, port, SCB, export-control, RCR and relay settings. The third, flagged
 * wide, holds the realtime readings. Two local helpers assemble the readings rows from label,
 * value and unit triples.
 */
#include "pages/settings/lan_layout.h"

namespace kelvora::lan {

namespace {

// A reading: its label, its value box and its unit.
// A reading: its label (relabelled when it has a key), its value and its unit.
std::vector<ControlSpec> Reading(ControlId label, const char* caption, ControlId edit, ControlId unit,
                                 const char* unitCaption, const char* key = "") {
    // Each reading yields three controls in this order: the label, a right-aligned value edit at
    // least 30 units wide, and the unit label. Only the first label takes the key.
    return {Label(label, caption).AlignRight().Key(key), Edit(edit).AlignRight().MinWidth(30),
            Label(unit, unitCaption)};
}

// Flattens the readings into one row in the order given, so four readings of three controls each
// make a 12-control row.
LayoutRow Readings(std::initializer_list<std::vector<ControlSpec>> readings) {
    LayoutRow row;
    for (const auto& r : readings) row.controls.insert(row.controls.end(), r.begin(), r.end());
    return row;
}

}  // namespace

PageLayout LanPageLayout() {
    PageLayout page;
    // Matches CLANDialog::kTemplateId, which is also 130.
    page.templateId = 130;
    page.widthDlu = 384;  // what shows beside the logger panel
    page.heightDlu = 337;

    // Two columns of settings and, below them when DRED, ARCB or the
    // high-voltage limit shows it, the real-time readings across the page:
    // all of it fits beside the logger panel without scrolling.
    page.Column();
    // The address boxes are IP controls, not edits, and their labels share a 40-unit minimum width
    // so the four boxes line up. Scan, Connect and Set share the group's last row.
    page.Group(GroupBox(1070), TitleLabel(1192, "LAN Configuration").Key("IDC_STATIC_IPCONFIG"))
        .Row({Check(1155, "DHCP Enable").Key("IDC_CHECK_LAN_IP_CONFIGURATION_DHCP")})
        .Row({Label(1071, "IP :").Key("IDC_STATIC_LAN_IP").AlignRight().MinWidth(40), IpAddress(1151)})
        .Row(
            {Label(1072, "Subnet Mask :").Key("IDC_STATIC_LAN_SUBNET_MASK").AlignRight().MinWidth(40), IpAddress(1153)})
        .Row({Label(1073, "Gateway :").Key("IDC_STATIC_LAN_GATEWAY").AlignRight().MinWidth(40), IpAddress(1154)})
        .Row({Label(1075, "DNS :").Key("IDC_STATIC_LAN_DNS").AlignRight().MinWidth(40), IpAddress(1156)})
        .Row({Button(1184, "扫描").Key("IDC_BUTTON_SCAN"), Button(1186, "Connect").Key("IDC_BUTTON_LAN_CONNECT"),
              Button(1132, "Set").Key("IDC_BUTTON_SMS_SET")});
    // Each port row pairs an enable check with its device amount. All three amount labels use the
    // same key, and only the last row carries the Set button.
    page.Group(GroupBox(0), TitleLabel(1263, "Port Configuration").Key("IDC_STATIC_PORT_NUM"))
        .Row({Check(1229, "端口1").Key("IDC_CHECK_PORT1"), Label(1232, "Device Amount").Key("IDC_STATIC_PORT1_NUM"),
              Edit(1205).AlignRight().MinWidth(28)})
        .Row({Check(1230, "COM2").Key("IDC_CHECK_PORT2"), Label(1233, "Device Amount").Key("IDC_STATIC_PORT1_NUM"),
              Edit(1206).AlignRight().MinWidth(28)})
        .Row({Check(1231, "COM3").Key("IDC_CHECK_PORT3"), Label(1234, "Device Amount").Key("IDC_STATIC_PORT1_NUM"),
              Edit(1207).AlignRight().MinWidth(28), Button(1228, "设置").Key("IDC_BUTTON_PORT_NUM")});
    // Only the SCB edits are limited to digits. The two protocol buttons are visible, while the
    // radios and the Set button beside them start hidden, with the first radio opening their
    // group.
    page.Group(GroupBox(0), TitleLabel(1264, "SCB Configuration").Key("IDC_STATIC_SCB_CONFIGURATION"))
        .Row({Label(1105, "设备数量：").Key("IDC_STATIC_SCB_CONFIGURATION_DEVICE_COUNT"),
              Edit(1076).AlignRight().Digits().MinWidth(28)})
        .Row({Label(1267, "箱变号：").Key("IDC_STATIC_SCB_CONFIGURATION_XIANGBIANHAO"),
              Edit(1500).AlignRight().Digits().MinWidth(28)})
        .Row({Button(1185, "设置").Key("IDC_BUTTON_SCB_CONFIGURATION_SET"),
              Button(1187, "读取").Key("IDC_BUTTON_SCB_CONFIGURATION_READ")})
        .Row({Label(1106, "协议选择：").Key("IDC_STATIC_SCB_CONFIGURATION_PROTOCOL_SELECT"),
              Button(1188, "自定义").Key("IDC_BUTTON_SCB_CONFIGURATION_CUSTOM_PROTOCOL"), Button(1189, "Modbus")})
        .Row({Radio(1602, "自定义").Key("IDC_RADIO_Config").Hidden().GroupStart(), Radio(1603, "Modbus").Hidden(),
              Button(1195, "设置").Key("IDC_BUTTON_SCB_PROTOCOL_Set").Hidden()});

    page.Column();
    // Export functions: the DRED, ARCB and high-voltage checks come first, then the capacity,
    // power limit, CT and PT edits, all 56 units wide. The regional notice starts hidden.
    page.Group(GroupBox(0), TitleLabel(1257, "DRED和防逆流").Key("IDC_STATIC_DRED_INFO"))
        .Row({Check(1096, "ARCB使能").Key("IDC_CHECK_LAN_ARCB_ENABLE"),
              Check(1095, "DRED使能").Key("IDC_CHECK_LAN_UNREVERSE_ENABLE")})
        .Row({Check(1097, "高压防逆流").Key("IDC_CHECK_LAN_HIGH_TPRESSURE_BACKFLOW")})
        .Row({Label(1261, "Only for Australia and New Zealand").Key("IDC_STATIC_DRED_NOTICE").Hidden()})
        // Wide enough for the logger's widest values: 4294967.295, -2147483.648.
        .Row({Label(1102, "Total Capacity").Key("IDC_STATIC_LAN_INSTALL_CAPACITY"),
              Edit(1074).AlignRight().MinWidth(56), Label(1103, "kW"), Button(1266, "Set").Key("IDC_BUTTON_SMS_SET")})
        .Row({Label(1265, "Power Limit").Key("IDC_STATIC_LAN_POWER_LIMIT"), Edit(1259).AlignRight().MinWidth(56),
              Label(1104, "kW")})
        // The Set buttons share the column of the capacity's Set.
        .Row({Label(1182, "电表CT电流比率").Key("IDC_STATIC_LAN_METER_CURRENT_RATE"),
              Edit(1181).AlignRight().MinWidth(56), Label(0, ""), Button(1183, "Set").Key("IDC_BUTTON_SMS_SET")})
        .Row({Label(1190, "电表PT电压比率").Key("IDC_STATIC_LAN_METER_VOLTAL_RATE"),
              Edit(1191).AlignRight().MinWidth(56), Label(0, ""), Button(1194, "Set").Key("IDC_BUTTON_SMS_SET")})
        .Row({Button(1256, "读取参数").Key("IDC_BUTTON_DRED_GETDATA")});
    // The RCR notice, unlike the DRED notice, is not hidden.
    page.Group(GroupBox(0), TitleLabel(1258, "RCR").Key("IDC_STATIC_RCR_INFO"))
        .Row({Check(1251, "RCR使能").Key("IDC_CHECK_RCR_ENABLE")})
        .Row({Label(1260, "Only for Germany").Key("IDC_STATIC_RCR_NOTICE")});
    // OVGR and RPR are one radio group. Control 1410 is a three-state check, matching the three
    // cases set out in label 1414. The recovery edit counts in the unit beside it, so an entry of
    // 6 means 3 seconds.
    page.Group(GroupBox(0, "OVGR/RPR"))
        .Row({Radio(1407, "OVGR").GroupStart(), Radio(1408, "RPR")})
        .Row({Check(1409, "功能开关").Key("IDC_CHECK_FUNCTION_SWICH"),
              ThreeStateCheck(1410, "接点初始状态").Key("IDC_CHECK_CONTACT_INIT_STATE")})
        .Row({Label(1414, "常闭:勾选 常开:不勾选 默认:其他").Key("IDC_STATIC_CONTACT_INIT_STATE_EXPLAIN")})
        .Row({Label(1412, "恢复时间").Key("IDC_STATIC_RECOVERY_TIME"), Edit(1411).AlignRight().MinWidth(36),
              Label(0, "*0.5s")})
        .Row({Button(1000, "读取").Key("IDC_BUTTON_OVGR_RPR_READ"),
              Button(1240, "设置").Key("IDC_BUTTON_OVGR_RPR_WRITE")});

    // Column() returns the new column, so only this third column is flagged wide.
    page.Column().wide = true;
    // The rows are pushed straight into the group's rows, because Readings builds whole LayoutRow
    // values rather than going through Row.
    auto& realtime = page.Group(GroupBox(1108), TitleLabel(1193, "Realtime Data").Key("IDC_STATIC_REALTIMEDATA"));
    // One row per phase, with the plant's totals at its end.
    realtime.rows.push_back(Readings({Reading(1120, "P1", 1117, 1147, "kW"), Reading(1136, "I1", 1114, 1144, "A"),
                                      Reading(1110, "V1", 1109, 1141, "V"),
                                      Reading(1126, "Meter Power", 1127, 1128, "kW", "IDC_STATIC_LAN_SHOW_METER")}));
    realtime.rows.push_back(
        Readings({Reading(1139, "P2", 1118, 1122, "kW"), Reading(1137, "I2", 1115, 1145, "A"),
                  Reading(1134, "V2", 1111, 1142, "V"),
                  Reading(1125, "Inverters Power", 1124, 1149, "kW", "IDC_STATIC_LAN_SHOW_INTERVER_POWER")}));
    // The last row is built apart so that Refresh and the picture can follow its 12 reading
    // controls, giving 14 in all.
    LayoutRow last = Readings({Reading(1140, "P3", 1119, 1123, "kW"), Reading(1138, "I3", 1116, 1146, "A"),
                               Reading(1135, "V3", 1112, 1143, "V"),
                               Reading(1129, "Load Power", 1130, 1148, "kW", "IDC_STATIC_LAN_SHOW_LOAD_POWER")});
    last.controls.push_back(Button(1131, "Refresh").Key("IDC_BUTTON_LAN_SHOW_REFRESH"));
    // The group's title bar image; the title label carries it here.
    last.controls.push_back(Picture(1262, 0));
    // Moved in only after both appends are done.
    realtime.rows.push_back(std::move(last));
    return page;
}

}  // namespace kelvora::lan
