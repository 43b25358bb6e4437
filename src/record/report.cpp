/*
 * Builds the commissioning report as one HTML string from a snapshot's JSON, the cover details and
 * the session journal, in English or Chinese, passing every text from the snapshot or the cover
 * through HtmlEscape. ReportHtml writes the cover table first, then Limits' account of unread and
 * unrestored groups. It follows with each section's groups through GroupPart, then any group no
 * section names under a heading of its own, then the signature table and the journal appendix.
 * LoadReportCover and SaveReportCover keep the cover's text fields in the INI file's Report
 * section.
 */
#include "record/report.h"

#include <algorithm>

#include "link/requests_meter.h"
#include "platform/ini_file.h"
#include "record/plain_words.h"
#include "record/snapshot.h"

namespace kelvora::record {

namespace {

// A heading of the report and the snapshot groups shown under it, in the order they appear.
struct Section {
    Words title;
    std::vector<std::string> groups;
};

// What a plant owner and a grid operator look at first comes first.
const Section kSections[] = {
    {{"Export control", "防逆流控制"}, {"export_control", "comm_timeout"}},
    {{"Power limits and compensation", "功率限制和无功补偿"}, {"compensation", "remote_control"}},
    {{"Protection", "保护"}, {"uk_safety", "relays"}},
    {{"Metering", "计量"}, {"meter_wiring", "meter"}},
    {{"Inverters", "逆变器"}, {"inverters", "acquisition", "scb"}},
    {{"Network and protocols", "网络和协议"}, {"lan", "apn", "protocol"}},
};

// The meter table's quantities, in wire order.
const char* const kQuantities[meter::kQuantities] = {
    "Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Pa", "Pb",  "Pc",  "P",   "Sa",
    "Sb", "Sc", "S",  "Qa", "Qb", "Qc", "Q",  "PFa", "PFb", "PFc", "PF",
};

// Picks the English or Chinese half of a Words pair. Every language other than kChinese gives
// English.
class Writer {
public:
    explicit Writer(ReportLanguage language) : zh_(language == ReportLanguage::kChinese) {}
    const char* operator()(const Words& t) const { return t.In(zh_); }
    bool Chinese() const { return zh_; }

private:
    bool zh_;
};

std::string E(const std::string& text) { return HtmlEscape(text); }

// A table across the page's width; `widths` in percent per column.
void Table(std::string& html, const std::vector<int>& widths, const std::vector<std::string>& heads,
           const std::vector<std::vector<std::string>>& rows) {
    // When a column has no entry in `widths`, its width is written as 0%. Both heads and cells are
    // escaped.
    html += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" class=\"grid\">\n";
    // An empty `heads` leaves out the header row.
    if (!heads.empty()) {
        html += "<thead><tr>";
        for (size_t i = 0; i < heads.size(); ++i)
            html += "<th align=\"left\" width=\"" + std::to_string(i < widths.size() ? widths[i] : 0) + "%\">" +
                    E(heads[i]) + "</th>";
        html += "</tr></thead>\n";
    }
    for (const auto& row : rows) {
        html += "<tr>";
        for (size_t i = 0; i < row.size(); ++i)
            html += "<td width=\"" + std::to_string(i < widths.size() ? widths[i] : 0) + "%\">" + E(row[i]) + "</td>";
        html += "</tr>\n";
    }
    html += "</table>\n";
}

std::string Serial(const Json& snapshot) {
    // Returns an empty string when the snapshot has no logger object or the object has no
    // serial_number.
    return snapshot.contains("logger") ? snapshot["logger"].value("serial_number", std::string()) : std::string();
}

bool GroupOk(const Json& snapshot, const std::string& name) {
    // True only when the group is present and its ok flag is true. A missing ok flag counts as
    // false.
    return snapshot["groups"].contains(name) && snapshot["groups"][name].value("ok", false);
}

// Writes one group under its title. An absent group gets a "not read" note, a group with ok false
// gets its error text, and a readable group gets a table. The inverters and meter groups have
// layouts of their own, and every other group is a two-column Setting and Value table.
void GroupPart(std::string& html, const Json& snapshot, const std::string& name, const Writer& w) {
    const bool zh = w.Chinese();
    html += "<h3>" + E(GroupTitle(name, zh)) + "</h3>\n";
    if (!snapshot["groups"].contains(name)) {
        html += "<p class=\"note\">" +
                E(w({"Not read: the snapshot stopped before this group.", "未读取: 快照在此组之前停止。"})) + "</p>\n";
        return;
    }
    const Json& g = snapshot["groups"][name];
    if (!g.value("ok", false)) {
        html += "<p class=\"note\"><b>" + E(w({"Could not be read: ", "无法读取: "})) + "</b>" +
                E(g.value("error", std::string())) + "</p>\n";
        return;
    }
    const Json values = GroupValues(snapshot, name);
    if (name == "inverters") {
        std::vector<std::vector<std::string>> rows;
        // Numbers the inverters from 1 in table order.
        int n = 0;
        for (const Json& inv : values["inverters"])
            rows.push_back({std::to_string(++n), ValueText(inv["serial_number"]), ValueText(inv["modbus_address"])});
        // The box number is printed even when the address table is empty.
        html += "<p>" + E(FieldTitle(name, "box_number", zh)) + ": " + E(ValueText(values["box_number"])) + "</p>\n";
        if (rows.empty())
            html += "<p>" + E(w({"No inverters in the table.", "地址表中没有逆变器。"})) + "</p>\n";
        else
            Table(html, {10, 55, 35}, {"#", w({"Serial number", "序列号"}), w({"Modbus address", "Modbus地址"})}, rows);
        return;
    }
    if (name == "meter") {
        std::vector<std::vector<std::string>> rows;
        // Rows stop at whichever runs out first, the addresses or the quantity names. Each row
        // pairs the i-th address with the i-th precision.
        for (size_t i = 0; i < values["addresses"].size() && i < std::size(kQuantities); ++i)
            rows.push_back({kQuantities[i], ValueText(values["addresses"][i]), ValueText(values["precisions"][i])});
        Table(html, {30, 35, 35}, {w({"Quantity", "物理量"}), w({"Register", "寄存器"}), w({"Precision", "精度"})},
              rows);
        html += "<p>" +
                E(w({"The logger does not report its sensor mapping; see the environment page.",
                     "数据采集器不报告传感器映射; 请查看环境页面。"})) +
                "</p>\n";
        return;
    }
    // One row per field, in the iteration order of the group's values.
    std::vector<std::vector<std::string>> rows;
    for (const auto& [field, value] : values.items())
        rows.push_back({FieldTitle(name, field, zh), PlainValue(name, field, value, zh)});
    Table(html, {55, 45}, {w({"Setting", "设置"}), w({"Value", "值"})}, rows);
}

// What the record lacks and what a restore does not write, in words.
void Limits(std::string& html, const Json& snapshot, const Writer& w) {
    const bool zh = w.Chinese();
    // Collects the groups the snapshot holds but could not read, each followed by its error text
    // in parentheses.
    std::vector<std::string> unread;
    for (const auto& [name, g] : snapshot["groups"].items())
        if (!g.value("ok", false))
            unread.push_back(GroupTitle(name, zh) + " (" + g.value("error", std::string()) + ")");
    // A snapshot without the complete key counts as complete. When it is incomplete, every known
    // group that is missing from it is listed, except apn, which some loggers do not report.
    if (!snapshot.value("complete", true))
        for (const GroupSpec& g : Groups())
            if (!snapshot["groups"].contains(g.name) && g.name != "apn")
                unread.push_back(GroupTitle(g.name, zh) +
                                 w({" (the snapshot stopped before it)", " (快照在此之前停止)"}));
    html += "<h2>" + E(w({"What this record holds", "本记录包含的内容"})) + "</h2>\n";
    if (unread.empty()) {
        html += "<p>" +
                E(w({"Every group of settings was read from the logger.", "所有设置组均已从数据采集器读取。"})) +
                "</p>\n";
    } else {
        html += "<p><b>" +
                E(w({"Could not be read from the logger, so not in this report:",
                     "无法从数据采集器读取, 因此不在本报告中:"})) +
                "</b></p>\n<ul>\n";
        for (const std::string& u : unread) html += "<li>" + E(u) + "</li>\n";
        html += "</ul>\n";
    }
    // Lists the groups read successfully whose spec has no write, including names GroupByName does
    // not know. A restore leaves these untouched.
    std::vector<std::string> kept;
    for (const auto& [name, g] : snapshot["groups"].items()) {
        if (!g.value("ok", false)) continue;
        const auto spec = GroupByName(name);
        if (spec && spec->write) continue;
        if (name == "apn")
            kept.push_back(GroupTitle(name, zh) + w({" (its password is not kept; set it on the GPRS page)",
                                                     " (密码不保存; 请在GPRS页面设置)"}));
        else
            kept.push_back(GroupTitle(name, zh));
    }
    // Export control is normally restored, but two of its values are named here because they are
    // not written back.
    if (GroupOk(snapshot, "export_control"))
        kept.push_back(
            w({"Installed capacity and upper power limit (they are sent with the inverters' phase count, "
               "which the logger does not report: set them on the LAN page)",
               "装机容量和功率上限 (它们与逆变器相数一起发送, 而数据采集器不报告相数: 请在LAN页面设置)"}));
    // This heading and its list are written even when `kept` is empty.
    html += "<p><b>" + E(w({"Recorded here, but not written back by a restore:", "已在此记录, 但恢复时不会写回:"})) +
            "</b></p>\n<ul>\n";
    for (const std::string& k : kept) html += "<li>" + E(k) + "</li>\n";
    html += "</ul>\n";
}

// Writes a two-column table, installer on the left and owner on the right. An empty name or
// company becomes a blank line to write on. The owner's company, both signatures and both dates
// are always blank.
void Signatures(std::string& html, const ReportCover& cover, const Writer& w) {
    html += "<h2>" + E(w({"Hand-over", "移交"})) + "</h2>\n";
    html +=
        "<p>" +
        E(w({"The plant's logger was commissioned with the settings above.", "电站数据采集器已按上述设置完成调试。"})) +
        "</p>\n";
    const std::string line = "______________________________";
    const std::string shortLine = "________________";
    html +=
        "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"8\" class=\"sign\">\n<tr><th align=\"left\" "
        "width=\"50%\">" +
        E(w({"Installer", "安装人员"})) + "</th><th align=\"left\" width=\"50%\">" + E(w({"Plant owner", "电站业主"})) +
        "</th></tr>\n";
    // Writes one label in both columns, each followed by its own value.
    auto row = [&](const Words& label, const std::string& left, const std::string& right) {
        html +=
            "<tr><td>" + E(w(label)) + ": " + E(left) + "</td><td>" + E(w(label)) + ": " + E(right) + "</td></tr>\n";
    };
    row({"Name", "姓名"}, cover.installer.empty() ? line : cover.installer, cover.owner.empty() ? line : cover.owner);
    row({"Company", "公司"}, cover.company.empty() ? line : cover.company, line);
    row({"Signature", "签名"}, line, line);
    row({"Date", "日期"}, shortLine, shortLine);
    html += "</table>\n";
}

}  // namespace

// Escapes byte by byte, so UTF-8 sequences pass unchanged. The double quote is escaped because the
// attribute values in this file are double-quoted. The single quote passes through.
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

std::string ReportTitle(const Json& snapshot, ReportLanguage language) {
    // An empty serial leaves the title with a trailing space.
    return std::string(language == ReportLanguage::kChinese ? "调试报告 " : "Commissioning report ") + Serial(snapshot);
}

// For example, page 2 of 5 reads "Commissioning report · Logger <serial> · Page 2 of 5", and in
// Chinese "第 2 页, 共 5 页".
std::string ReportFooter(const Json& snapshot, ReportLanguage language, int page, int pages) {
    const bool zh = language == ReportLanguage::kChinese;
    return std::string(zh ? "调试报告 · 数据采集器 " : "Commissioning report · Logger ") + Serial(snapshot) +
           (zh ? " · 第 " : " · Page ") + std::to_string(page) + (zh ? " 页, 共 " : " of ") + std::to_string(pages) +
           (zh ? " 页" : "");
}

std::string ReportHtml(const Json& snapshot, const ReportCover& cover, const std::vector<JournalEntry>& journal,
                       ReportLanguage language) {
    const Writer w(language);
    const bool zh = w.Chinese();
    const std::string serial = Serial(snapshot);
    std::string html = "<!DOCTYPE html>\n<html lang=\"";
    html += zh ? "zh" : "en";
    html += "\"><head><meta charset=\"utf-8\"><title>" + E(ReportTitle(snapshot, language)) + "</title>\n";
    // Sizes in points: the same on paper and on screen.
    html +=
        "<style>\n"
        "body { font-size: 10pt; }\n"
        "h1 { font-size: 18pt; margin-top: 0pt; margin-bottom: 4pt; }\n"
        "h2 { font-size: 13pt; margin-top: 16pt; margin-bottom: 6pt; }\n"
        "h3 { font-size: 11pt; margin-top: 10pt; margin-bottom: 4pt; }\n"
        "p, li { font-size: 10pt; margin-top: 2pt; margin-bottom: 4pt; }\n"
        "table { border-collapse: collapse; margin-bottom: 6pt; }\n"
        "table.grid th { background-color: #dde4ee; font-size: 10pt; border: 1px solid #8a96a8; }\n"
        "table.grid td { font-size: 10pt; border: 1px solid #8a96a8; }\n"
        "table.cover td { font-size: 10pt; border-bottom: 1px solid #8a96a8; }\n"
        "table.sign th { font-size: 11pt; }\n"
        "table.sign td { font-size: 10pt; padding-top: 14pt; }\n"
        "p.note { color: #a00000; }\n"
        "td.label { color: #404a58; }\n"
        "</style></head><body>\n";
    html += "<h1>" + E(w({"Commissioning report", "调试报告"})) + "</h1>\n";
    if (!cover.plant.empty()) html += "<p><b>" + E(cover.plant) + "</b></p>\n";

    const auto& logger = snapshot.contains("logger") ? snapshot["logger"] : Json::object();
    const Json identity = GroupValues(snapshot, "identity");
    const std::string firmware = identity.contains("firmware_version") ? ValueText(identity["firmware_version"]) : "";
    // Only the firmware version shows "(not read)". Every other empty cover value shows "-".
    const std::string notRead = w({"(not read)", "(未读取)"});
    auto orDash = [](const std::string& s) { return s.empty() ? std::string("-") : s; };
    // The loop below reads right[i] for each i of `left`, so the two lists must stay the same
    // length.
    const std::vector<std::pair<Words, std::string>> left = {
        {{"Plant", "电站"}, orDash(cover.plant)},     {{"Site", "地点"}, orDash(cover.site)},
        {{"Owner", "业主"}, orDash(cover.owner)},     {{"Installer", "安装人员"}, orDash(cover.installer)},
        {{"Company", "公司"}, orDash(cover.company)},
    };
    const std::vector<std::pair<Words, std::string>> right = {
        {{"Logger serial number", "数据采集器序列号"}, orDash(serial)},
        {{"Firmware version", "固件版本"}, firmware.empty() ? notRead : firmware},
        {{"Logger address", "数据采集器地址"}, orDash(logger.value("address", std::string()))},
        {{"Settings read (UTC)", "设置读取时间 (UTC)"}, orDash(snapshot.value("taken", std::string()))},
        {{"Report date", "报告日期"}, orDash(cover.date)},
    };
    html += "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"4\" class=\"cover\">\n";
    for (size_t i = 0; i < left.size(); ++i)
        html += "<tr><td class=\"label\" width=\"14%\">" + E(w(left[i].first)) + "</td><td width=\"36%\"><b>" +
                E(left[i].second) + "</b></td><td class=\"label\" width=\"22%\">" + E(w(right[i].first)) +
                "</td><td width=\"28%\"><b>" + E(right[i].second) + "</b></td></tr>\n";
    html += "</table>\n";
    if (!snapshot.value("complete", true))
        html += "<p class=\"note\"><b>" +
                E(w({"The snapshot was stopped early: some settings are missing.", "快照已提前停止: 部分设置缺失。"})) +
                "</b></p>\n";

    Limits(html, snapshot, w);

    // Identity starts as already shown because its firmware version is on the cover, so it is not
    // repeated among the other groups.
    std::vector<std::string> shown{"identity"};
    for (const Section& section : kSections) {
        html += "<h2>" + E(w(section.title)) + "</h2>\n";
        for (const std::string& g : section.groups) {
            // The APN is reported by some loggers only.
            if (g == "apn" && !snapshot["groups"].contains(g)) continue;
            GroupPart(html, snapshot, g, w);
            // A section's group counts as shown even when it is absent, because GroupPart has
            // printed its "not read" note. A skipped apn is not added here.
            shown.push_back(g);
        }
    }
    // Only the snapshot's groups that no section names end up here, under the inverter registers
    // heading.
    std::vector<std::string> others;
    for (const auto& [name, g] : snapshot["groups"].items())
        if (std::ranges::find(shown, name) == shown.end()) others.push_back(name);
    if (!others.empty()) {
        html += "<h2>" + E(w({"Inverter registers", "逆变器寄存器"})) + "</h2>\n";
        for (const std::string& g : others) GroupPart(html, snapshot, g, w);
    }

    Signatures(html, cover, w);

    // The appendix starts on a page of its own.
    html += "<h2 style=\"page-break-before: always\">" +
            E(w({"Appendix: event journal of the session", "附录: 本次会话的事件记录"})) + "</h2>\n";
    html += "<p>" +
            E(w({"Every event of the program's run, in order, including those the event list was cleared of.",
                 "程序运行期间的全部事件, 按顺序, 包括事件列表中已清除的事件。"})) +
            "</p>\n";
    std::vector<std::vector<std::string>> rows;
    // Each journal entry becomes a time and text row in the chosen language.
    for (const EventEntry& e : JournalIn(journal, zh)) rows.push_back({e.time, e.text});
    if (rows.empty())
        html += "<p>" + E(w({"No events.", "无事件。"})) + "</p>\n";
    else
        Table(html, {24, 76}, {w({"Time", "时间"}), w({"Event", "事件"})}, rows);
    html += "</body></html>\n";
    return html;
}

namespace {
constexpr const char* kCoverSection = "Report";
// A key paired with the ReportCover field it fills, so loading and saving use one table. `date` is
// not among the keys, so it is neither loaded nor saved.
struct CoverKey {
    const char* key;
    std::string ReportCover::*field;
};
const CoverKey kCoverKeys[] = {{"Plant", &ReportCover::plant},
                               {"Site", &ReportCover::site},
                               {"Owner", &ReportCover::owner},
                               {"Installer", &ReportCover::installer},
                               {"Company", &ReportCover::company}};
}  // namespace

// A field whose key is missing from the file gets the empty default passed here.
ReportCover LoadReportCover(const std::string& iniPath) {
    ReportCover cover;
    for (const CoverKey& k : kCoverKeys)
        cover.*k.field = platform::ReadIniString(iniPath, kCoverSection, k.key, "", 1024);
    return cover;
}

bool SaveReportCover(const std::string& iniPath, const ReportCover& cover) {
    bool ok = true;
    for (const CoverKey& k : kCoverKeys) {
        std::string value = cover.*k.field;
        // One line each: a line break would end the INI line.
        std::replace_if(
            value.begin(), value.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
        // The write is called before `&& ok`, so one failed key does not skip the others. The
        // result is false if any write failed.
        ok = platform::WriteIniString(iniPath, kCoverSection, k.key, value) && ok;
    }
    return ok;
}

}  // namespace kelvora::record
