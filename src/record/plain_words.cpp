/*
 * Turns record group and field names and their values into English or Chinese display text, and
 * builds the rows that compare two snapshots. A static table gives each field its title, its unit,
 * any named choices and any step. Lookups fold every Modbus slave's group into one set of rows.
 * PlainValue uses the table to show one value. CompareRows takes Compare's differences, shows each
 * side's value or a mark for a group that failed or was not read, and puts the rows that differ
 * first.
 */
#include "record/plain_words.h"

#include <algorithm>
#include <cmath>

#include "link/text_format.h"
#include "record/snapshot.h"

namespace kelvora::record {

namespace {

// One value of a field that is a choice, by its name.
struct Choice {
    int64_t value;
    Words words;
};

struct FieldWords {
    const char* group;  // "modbus_slave" for every slave's group
    const char* field;
    Words title;
    const char* unit = "";  // shown after the number, the same in both languages
    std::vector<Choice> choices = {};
    double step = 0;  // a count of steps of this many units (the relays' 0.5 s)
};

// Used for every boolean value, whatever the field, so switches always show as on or off.
const Words kOn{"on", "开启"}, kOff{"off", "关闭"};
// Shared by both relays' contact-state fields; the logger holds 0, 1 or 2.
const std::vector<Choice> kContacts = {
    {0, {"default", "默认"}}, {1, {"normally open", "常开"}}, {2, {"normally closed", "常闭"}}};

// Every field of the group table, in its order. A field without a row here
// shows its own name (the record's tests ask for a row for every field).
const std::vector<FieldWords>& Table() {
    // Built once on the first call. Lookups scan it in this order, so if a group and field pair
    // appeared twice only its first row would ever be used.
    static const std::vector<FieldWords> table = {
        {"identity", "serial_number", {"Serial number", "序列号"}},
        {"identity", "firmware_version", {"Firmware version", "固件版本"}},
        {"identity", "protocol_version", {"Protocol version", "协议版本"}},
        {"lan", "ip_address", {"IP address", "IP地址"}},
        {"lan", "subnet_mask", {"Subnet mask", "子网掩码"}},
        {"lan", "gateway", {"Default gateway", "默认网关"}},
        {"lan", "dns", {"DNS server", "DNS服务器"}},
        {"lan", "dhcp", {"DHCP", "DHCP"}},
        {"export_control", "hv_export_limit", {"High-voltage export limit", "高压防逆流"}},
        {"export_control", "arcb", {"Export limitation by ARCB", "ARCB防逆流"}},
        {"export_control", "dred", {"DRED (demand response)", "DRED (需求响应)"}},
        {"export_control", "rcr", {"RCR (ripple control receiver)", "RCR (纹波控制接收器)"}},
        {"export_control", "power_compensation", {"Reactive power compensation", "无功补偿"}},
        {"export_control", "installed_capacity", {"Installed capacity", "装机容量"}, "kW"},
        {"export_control", "upper_power_limit", {"Upper power limit", "功率上限"}, "kW"},
        {"export_control", "ct_ratio", {"CT ratio", "CT变比"}},
        {"export_control", "pt_ratio", {"PT ratio", "PT变比"}},
        {"comm_timeout", "enabled", {"Communication timeout", "通讯超时"}},
        {"comm_timeout", "seconds", {"Timeout", "超时时间"}, "s"},
        {"compensation", "ct_ratio", {"CT ratio", "CT变比"}},
        {"compensation", "power_factor", {"Target power factor", "目标功率因数"}},
        {"remote_control", "sub_array_switch", {"Sub-array switch", "子阵开关"}},
        {"remote_control", "active_power", {"Active power set point", "有功功率设定值"}, "kW"},
        {"remote_control", "active_power_percent", {"Active power percentage", "有功功率百分比"}, "%"},
        {"remote_control", "power_factor", {"Power factor set point", "功率因数设定值"}},
        {"remote_control", "reactive_power", {"Reactive power set point", "无功功率设定值"}, "kvar"},
        {"uk_safety", "installed_capacity", {"Installed capacity", "装机容量"}, "kW"},
        {"uk_safety", "limit_current", {"Limit current", "限制电流"}, "A"},
        {"uk_safety",
         "environment",
         {"Grid connection", "并网环境"},
         "",
         {{1, {"low voltage", "低压"}}, {2, {"high voltage", "高压"}}}},
        {"relays", "ovgr_on", {"OVGR relay", "OVGR继电器"}},
        {"relays", "ovgr_contact", {"OVGR initial contact state", "OVGR触点初始状态"}, "", kContacts},
        {"relays", "ovgr_recovery", {"OVGR recovery time", "OVGR恢复时间"}, "s", {}, 0.5},
        {"relays", "rpr_on", {"RPR relay", "RPR继电器"}},
        {"relays", "rpr_contact", {"RPR initial contact state", "RPR触点初始状态"}, "", kContacts},
        {"relays", "rpr_recovery", {"RPR recovery time", "RPR恢复时间"}, "s", {}, 0.5},
        {"meter_wiring",
         "mode",
         {"Meter wiring", "电表接线方式"},
         "",
         {{0, {"single-phase", "单相"}},
          {1, {"three-wire three-phase", "三相三线"}},
          {2, {"three-wire four-phase", "三相四线"}}}},
        {"meter", "addresses", {"Register addresses", "寄存器地址"}},
        {"meter", "precisions", {"Precisions", "精度"}},
        {"apn", "apn", {"APN", "APN"}},
        {"apn", "user", {"User name", "用户名"}},
        {"inverters", "box_number", {"Box number", "箱号"}},
        {"inverters", "inverters", {"Inverters (serial number:Modbus address)", "逆变器 (序列号:Modbus地址)"}},
        {"acquisition", "fast_acquisition", {"Fast acquisition", "快速采集"}},
        {"acquisition", "timed_upgrade", {"Timed upgrade", "定时升级"}},
        {"acquisition", "point_table_104", {"IEC 104 point table", "104点表"}},
        {"acquisition", "time_sync_ip", {"Time synchronisation by IP", "IP对时"}},
        {"scb", "count", {"SCB count", "SCB数量"}},
        {"scb", "box", {"SCB box number", "SCB箱号"}},
        {"scb",
         "protocol",
         {"Inverter protocol", "逆变器协议"},
         "",
         {{1, {"inverter protocol", "逆变器协议"}}, {2, {"Modbus", "Modbus"}}}},
        {"protocol", "iec104", {"IEC 60870-5-104", "IEC 60870-5-104"}},
        {"protocol", "deravm", {"DERAVM", "DERAVM"}},
        {"protocol", "modbus", {"Modbus TCP", "Modbus TCP"}},
        {"protocol", "output_control", {"Output control", "输出控制"}},
        {"protocol", "ovgr", {"OVGR", "OVGR"}},
        {"protocol", "iec_port_1", {"IEC 104 port 1", "IEC 104 端口1"}},
        {"protocol", "rtu_1", {"IEC 104 RTU 1", "IEC 104 RTU1"}},
        {"protocol", "iec_port_2", {"IEC 104 port 2", "IEC 104 端口2"}},
        {"protocol", "rtu_2", {"IEC 104 RTU 2", "IEC 104 RTU2"}},
        {"protocol", "com1_rtu", {"COM1 RTU address", "COM1 RTU地址"}},
        {"protocol", "com2_rtu", {"COM2 RTU address", "COM2 RTU地址"}},
        {"protocol", "com3_rtu", {"COM3 RTU address", "COM3 RTU地址"}},
        {"protocol", "com4_rtu", {"COM4 RTU address", "COM4 RTU地址"}},
        {"protocol", "timing_ip", {"Time server address", "对时服务器地址"}},
        {"protocol", "agc1_ip", {"AGC 1 address", "AGC1地址"}},
        {"protocol", "agc2_ip", {"AGC 2 address", "AGC2地址"}},
        {"modbus_slave", "part1", {"Grid protection (41500-41530)", "电网保护 (41500-41530)"}},
        {"modbus_slave", "part2", {"QU curve (41650-41660)", "QU曲线 (41650-41660)"}},
        {"modbus_slave", "part3", {"PU curve (41680-41691)", "PU曲线 (41680-41691)"}},
        {"modbus_slave", "part4", {"Export limit switch (41327)", "防逆流开关 (41327)"}},
    };
    return table;
}

// Any name starting with "modbus_slave", such as "modbus_slave_3", becomes "modbus_slave", so one
// set of rows covers every slave. A shorter name such as "lan" passes through, since substr at
// position 0 only shortens the length.
std::string_view TableGroup(std::string_view group) {
    constexpr std::string_view slave = "modbus_slave";
    return group.substr(0, slave.size()) == slave ? slave : group;
}

// Returns nullptr when there is no row; callers then fall back to the raw field name or plain
// ValueText.
const FieldWords* Find(std::string_view group, std::string_view field) {
    const std::string_view g = TableGroup(group);
    for (const FieldWords& w : Table())
        if (g == w.group && field == w.field) return &w;
    return nullptr;
}

// Formats computed numbers through ValueText, so they drop trailing zeros just as stored values
// do.
std::string Number(double v) { return ValueText(Json(v)); }

}  // namespace

// A field without a row shows its own name in both languages.
std::string FieldTitle(std::string_view group, std::string_view field, bool chinese) {
    if (const FieldWords* w = Find(group, field)) return w->title.In(chinese);
    return std::string(field);
}

bool HasFieldTitle(std::string_view group, std::string_view field) { return Find(group, field) != nullptr; }

// Group titles come from the group table or the slave groups through GroupByName, not from this
// file's table; an unknown group shows its own name.
std::string GroupTitle(std::string_view group, bool chinese) {
    if (auto g = GroupByName(group)) return chinese ? g->titleZh : g->title;
    return std::string(group);
}

std::string PlainValue(std::string_view group, std::string_view field, const Json& value, bool chinese) {
    const FieldWords* w = Find(group, field);
    // Booleans are checked before the table lookup result is used, so even a field without a row
    // shows on or off.
    if (value.is_boolean()) return (value.get<bool>() ? kOn : kOff).In(chinese);
    if (w && value.is_number()) {
        const double v = value.get<double>();
        // Choices match by exact equality after converting to double, so 1.0 matches choice 1 but
        // 1.5 matches none.
        for (const Choice& c : w->choices)
            if (static_cast<double>(c.value) == v) return c.words.In(chinese);
        // A number outside a choice field's list shows raw with a marker; for example, 3 for meter
        // wiring gives "3 (unknown)".
        if (!w->choices.empty()) return ValueText(value) + (chinese ? " (未知)" : " (unknown)");
        // The relays count half seconds: the time, and the count the logger holds.
        if (w->step > 0)
            return Number(v * w->step) + " " + w->unit + " (" + ValueText(value) + " × " + Number(w->step) + " " +
                   w->unit + ")";
        // The unit follows after a space only when it is non-empty; for example, 50 for
        // installed_capacity gives "50 kW".
        return *w->unit ? ValueText(value) + " " + w->unit : ValueText(value);
    }
    // Text, lists, objects, and numbers of fields without a row all fall through to ValueText.
    return ValueText(value);
}

const char* DiffersMark(bool differs, bool chinese) {
    if (differs) return chinese ? "≠ 不同" : "≠ differs";
    return chinese ? "= 相同" : "= same";
}

// `all` is passed straight to Compare; the two languages only change the texts, not which rows
// appear.
std::vector<CompareRow> CompareRows(const Json& a, const Json& b, bool all, bool chinese) {
    std::vector<CompareRow> differing, same;
    const char* notRead = chinese ? "(未读取)" : "(not read)";
    const char* failed = chinese ? "(读取失败)" : "(read failed)";
    auto side = [&](const Json& snapshot, const std::string& group, const std::string& field) -> std::string {
        const Json values = GroupValues(snapshot, group);
        // An empty field, the whole-group row, skips the value lookup and goes straight to the
        // marks.
        if (!field.empty() && values.contains(field)) return PlainValue(group, field, values[field], chinese);
        // A group entry that has no "ok" key counts as failed, because value() defaults to false.
        // A group absent from "groups" counts as not read.
        const bool failedRead = snapshot.contains("groups") && snapshot["groups"].contains(group) &&
                                !snapshot["groups"][group].value("ok", false);
        return failedRead ? failed : notRead;
    };
    for (const Difference& d : Compare(a, b, all)) {
        CompareRow row;
        row.group = d.group;
        row.field = d.field;
        row.groupTitle = GroupTitle(d.group, chinese);
        // A row with no field stands for the whole group and gets a fixed title instead of a field
        // title.
        row.title =
            d.field.empty() ? std::string(chinese ? "(整组)" : "(whole group)") : FieldTitle(d.group, d.field, chinese);
        row.a = side(a, d.group, d.field);
        row.b = side(b, d.group, d.field);
        row.differs = d.differs;
        (d.differs ? differing : same).push_back(std::move(row));
    }
    // Rows that differ come first, then the same ones; the rows are moved, not copied.
    differing.insert(differing.end(), std::make_move_iterator(same.begin()), std::make_move_iterator(same.end()));
    return differing;
}

}  // namespace kelvora::record
