#include "record/report.h"

#include <algorithm>

#include "link/requests_meter.h"
#include "record/snapshot.h"

namespace kelvora::record {

namespace {

struct Text {
    const char* en;
    const char* zh;
};

struct Section {
    Text title;
    std::vector<std::string> groups;
};

const Section kSections[] = {
    {{"Logger identity", "数据采集器标识"}, {"identity"}},
    {{"Network", "网络"}, {"lan", "apn"}},
    {{"Export limitation", "防逆流"}, {"export_control", "comm_timeout"}},
    {{"Power settings", "功率设置"}, {"compensation", "uk_safety", "meter_wiring"}},
    {{"Inverters", "逆变器"}, {"inverters", "acquisition"}},
    {{"Meter and sensor mapping", "电表和传感器映射"}, {"meter"}},
    {{"Ports, relays and protocols", "端口、继电器和协议"}, {"scb", "relays", "protocol", "remote_control"}},
};

// The meter table's quantities, in wire order.
const char* const kQuantities[meter::kQuantities] = {
    "Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Pa", "Pb",  "Pc",  "P",   "Sa",
    "Sb", "Sc", "S",  "Qa", "Qb", "Qc", "Q",  "PFa", "PFb", "PFc", "PF",
};

class Writer {
public:
    explicit Writer(ReportLanguage language) : zh_(language == ReportLanguage::kChinese) {}
    const char* operator()(const Text& t) const { return zh_ ? t.zh : t.en; }
    bool Chinese() const { return zh_; }

private:
    bool zh_;
};

void Table(std::string& html, const std::vector<std::string>& heads,
           const std::vector<std::vector<std::string>>& rows) {
    html += "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>";
    for (const auto& h : heads) html += "<th align=\"left\">" + HtmlEscape(h) + "</th>";
    html += "</tr>\n";
    for (const auto& row : rows) {
        html += "<tr>";
        for (const auto& cell : row) html += "<td>" + HtmlEscape(cell) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>\n";
}

void GroupPart(std::string& html, const Json& snapshot, const std::string& name, const Writer& w) {
    const auto group = GroupByName(name);
    const std::string title = group ? (w.Chinese() ? group->titleZh : group->title) : name;
    html += "<h3>" + HtmlEscape(title) + "</h3>\n";
    if (!snapshot["groups"].contains(name)) {
        html += "<p>" + HtmlEscape(w({"Not read.", "未读取。"})) + "</p>\n";
        return;
    }
    const Json& g = snapshot["groups"][name];
    if (!g.value("ok", false)) {
        html += "<p><b>" + HtmlEscape(w({"Read failed: ", "读取失败: "})) + "</b>" +
                HtmlEscape(g.value("error", std::string())) + "</p>\n";
        return;
    }
    const Json values = GroupValues(snapshot, name);
    if (name == "inverters") {
        std::vector<std::vector<std::string>> rows;
        int n = 0;
        for (const Json& inv : values["inverters"])
            rows.push_back({std::to_string(++n), ValueText(inv["serial_number"]), ValueText(inv["modbus_address"])});
        html += "<p>" + HtmlEscape(w({"Box number: ", "箱号: "})) + ValueText(values["box_number"]) + "</p>\n";
        Table(html, {"#", w({"Serial number", "序列号"}), w({"Modbus address", "Modbus地址"})}, rows);
        return;
    }
    if (name == "meter") {
        std::vector<std::vector<std::string>> rows;
        for (size_t i = 0; i < values["addresses"].size() && i < std::size(kQuantities); ++i)
            rows.push_back({kQuantities[i], ValueText(values["addresses"][i]), ValueText(values["precisions"][i])});
        Table(html, {w({"Quantity", "物理量"}), w({"Register", "寄存器"}), w({"Precision", "精度"})}, rows);
        html += "<p>" +
                HtmlEscape(w({"The logger does not report its sensor mapping; see the environment page.",
                              "数据采集器不报告传感器映射; 请查看环境页面。"})) +
                "</p>\n";
        return;
    }
    std::vector<std::vector<std::string>> rows;
    for (const auto& [field, entry] : g["fields"].items())
        rows.push_back({field, ValueText(entry["value"]), entry.value("unit", std::string())});
    Table(html, {w({"Setting", "设置"}), w({"Value", "值"}), w({"Unit", "单位"})}, rows);
}

}  // namespace

std::string HtmlEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string ReportHtml(const Json& snapshot, const std::vector<EventEntry>& events, ReportLanguage language) {
    const Writer w(language);
    const std::string serial = snapshot["logger"].value("serial_number", std::string());
    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    html += w.Chinese() ? "zh" : "en";
    html += "\"><head><meta charset=\"utf-8\"><title>";
    html += HtmlEscape(std::string(w({"Commissioning report ", "调试报告 "})) + serial);
    html += "</title></head><body>\n<h1>" + HtmlEscape(w({"Commissioning report", "调试报告"})) + "</h1>\n";
    const std::vector<std::vector<std::string>> plant = {
        {w({"Logger serial number", "数据采集器序列号"}), serial},
        {w({"Logger address", "数据采集器地址"}), snapshot["logger"].value("address", std::string())},
        {w({"Taken (UTC)", "记录时间 (UTC)"}), snapshot.value("taken", std::string())},
        {w({"Program", "程序"}), snapshot.value("program", std::string())},
        {w({"Complete", "完整"}),
         snapshot.value("complete", true) ? w({"yes", "是"}) : w({"no, stopped early", "否, 提前停止"})},
    };
    html += "<h2>" + HtmlEscape(w({"Plant", "电站"})) + "</h2>\n";
    Table(html, {w({"Item", "项目"}), w({"Value", "值"})}, plant);
    std::vector<std::string> shown;
    for (const Section& section : kSections) {
        html += "<h2>" + HtmlEscape(w(section.title)) + "</h2>\n";
        for (const std::string& g : section.groups) {
            // The APN is reported by some loggers only.
            if (g == "apn" && !snapshot["groups"].contains(g)) continue;
            GroupPart(html, snapshot, g, w);
            shown.push_back(g);
        }
    }
    std::vector<std::string> others;
    for (const auto& [name, g] : snapshot["groups"].items())
        if (std::ranges::find(shown, name) == shown.end()) others.push_back(name);
    if (!others.empty()) {
        html += "<h2>" + HtmlEscape(w({"Inverter registers", "逆变器寄存器"})) + "</h2>\n";
        for (const std::string& g : others) GroupPart(html, snapshot, g, w);
    }
    html += "<h2>" + HtmlEscape(w({"Events of the session", "本次会话的事件"})) + "</h2>\n";
    std::vector<std::vector<std::string>> rows;
    for (const EventEntry& e : events) rows.push_back({e.time, e.text});
    if (rows.empty())
        html += "<p>" + HtmlEscape(w({"No events.", "无事件。"})) + "</p>\n";
    else
        Table(html, {w({"Time", "时间"}), w({"Event", "事件"})}, rows);
    html += "</body></html>\n";
    return html;
}

}  // namespace kelvora::record
