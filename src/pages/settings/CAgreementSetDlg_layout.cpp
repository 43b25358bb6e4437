// Template 226: the switches with their on/off columns on the left, the
// ports, RTU addresses and IPv4 addresses on the right. Captions are the
// template's own; the localization keys replace some at start-up.
#include "pages/settings/CAgreementSetDlg.h"

namespace kelvora {

// Builds the page as two columns in a 409 by 209 dialog-unit frame of template 226, returning a
// fresh layout on each call.
PageLayout CAgreementSetDlg::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    l.widthDlu = 409;
    l.heightDlu = 209;

    // The left column holds the switch grid. A header row has a blank cell over the names and two
    // centred captions over the on and off columns. Then each switch gets one row, where the first
    // radio starts a group so that each on/off pair is exclusive on its own.
    l.Column();
    l.Group(GroupBox(kProtocolGroup, "Protocol Setting").Key("IDC_STATIC_PROTOCOL_SETTING"))
        .Row({Label(0, ""), Label(1313, "开启").Key("IDC_STATIC_IEC_START").Centered(),
              Label(1314, "关闭").Key("IDC_STATIC_IEC_CLOSE").Centered()})
        .Row({Label(1316, "IEC60870-5-104"), Radio(kIecOn, "").GroupStart(), Radio(kIecOff, "")})
        .Row({Label(1310, "DERAVM"), Radio(kDeravmOn, "").GroupStart(), Radio(kDeravmOff, "")})
        .Row({Label(1317, "MODBUS"), Radio(kModbusOn, "").GroupStart(), Radio(kModbusOff, "")})
        .Row({Label(kOutputControlLabel, "Output Control").Key("IDC_STATIC_OUTPUT_CONTROL"),
              Radio(kOutputControlOn, "").GroupStart(), Radio(kOutputControlOff, "")})
        .Row({Label(0, "OVGR"), Radio(kOvgrOn, "").GroupStart(), Radio(kOvgrOff, "")});

    // The right column stacks two untitled groups: four rows of paired port or RTU edits, each at
    // least 40 units wide, then the three IPv4 boxes.
    l.Column();
    l.Group(GroupBox(0))
        .Row({Label(1304, "端口1:").Key("IDC_STATIC_IEC_PORT1").AlignRight(),
              Edit(kIecPort1Edit).AlignRight().MinWidth(40), Label(1306, "RTU1:").AlignRight(),
              Edit(kRtu1Edit).AlignRight().MinWidth(40)})
        .Row({Label(1305, "端口2:").Key("IDC_STATIC_IEC_PORT2").AlignRight(),
              Edit(kIecPort2Edit).AlignRight().MinWidth(40), Label(1307, "RTU2:").AlignRight(),
              Edit(kRtu2Edit).AlignRight().MinWidth(40)})
        .Row({Label(1309, "COM1-RTU:").AlignRight(), Edit(kCom1RtuEdit).AlignRight().MinWidth(40),
              Label(1315, "COM2-RTU:").AlignRight(), Edit(kCom2RtuEdit).AlignRight().MinWidth(40)})
        .Row({Label(1318, "COM3-RTU:").AlignRight(), Edit(kCom3RtuEdit).AlignRight().MinWidth(40),
              Label(1522, "COM4-RTU:").AlignRight(), Edit(kCom4RtuEdit).AlignRight().MinWidth(40)});
    // Set and Get share the last row of the address group, below the third IPv4 box.
    l.Group(GroupBox(0))
        .Row({Label(1523, "104TimingIp:").AlignRight(), IpAddress(kTimingIp)})
        .Row({Label(1527, "agc1 ip:").AlignRight(), IpAddress(kAgc1Ip)})
        .Row({Label(1528, "agc2 ip:").AlignRight(), IpAddress(kAgc2Ip)})
        .Row({Button(kSetButton, "设置").Key("IDC_BUTTON_PROTOCOL_SET"),
              Button(kGetButton, "获取").Key("IDC_BUTTON_PROTOCOL_GET")});
    return l;
}

}  // namespace kelvora
