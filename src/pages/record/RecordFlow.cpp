/*
 * Carries out the four record actions of the system menu as a chain of questions handed to a
 * RecordView, with the work itself done by the record library. Run picks the action. Each action
 * asks the view for files, choices or answers in a fixed order and stops at the first cancel,
 * which shows up as an empty path or an empty optional. Texts come through T in the current
 * language, and events are logged in both languages. Between calls the flow keeps only the text of
 * the last saved snapshot; the cover names persist in report.ini beside the settings file.
 */
#include "pages/record/RecordFlow.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/contract/PageContext.h"
#include "platform/files.h"
#include "platform/process.h"
#include "record/plain_words.h"

namespace kelvora {

namespace {

// "%1" in `text` replaced by `value` (the texts keep one spelling for both windows).
std::string Arg(std::string text, const std::string& value, const char* mark = "%1") {
    // Only the first mark is replaced, and always two characters of it, so a mark must be two
    // long; a text without the mark comes back unchanged. Chained calls fill %1 and then %2: "%1
    // groups read, %2 failed." with 12 and 1 becomes "12 groups read, 1 failed."
    const size_t at = text.find(mark);
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

std::string FileNameOf(const std::string& path) {
    // Either separator counts, so "C:\out\a.json" and "out/a.json" both give "a.json". A path that
    // ends in a separator gives an empty name, which Report treats as unwritable.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trimmed(const std::string& text) {
    // Only space, tab, CR and LF are stripped; a text made only of these becomes empty.
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One field of the cover form: its object name and its label in each language. kCoverFields must
// keep the order of the value arrays in CoverFormOf and CoverFromAnswers, which pair with it by
// index.
struct CoverFieldSpec {
    const char* name;
    const char* en;
    const char* zh;
};
// The report dialog's fields, in this order; the last is the date.
constexpr CoverFieldSpec kCoverFields[] = {
    {"reportPlant", "Plant name:", "电站名称:"}, {"reportSite", "Site:", "地点:"},
    {"reportOwner", "Owner:", "业主:"},          {"reportInstaller", "Installer:", "安装人员:"},
    {"reportCompany", "Company:", "公司:"},      {"reportDate", "Date:", "日期:"},
};

}  // namespace

const std::vector<RecordMenuEntry>& RecordMenu() {
    // Built once, on the first call; the returned reference stays valid for the rest of the
    // program.
    static const std::vector<RecordMenuEntry> entries = {
        {RecordAction::kSnapshot, "recordSnapshot", "Snapshot...", "快照..."},
        {RecordAction::kCompare, "recordCompare", "Compare...", "比较..."},
        {RecordAction::kRestore, "recordRestore", "Restore...", "恢复..."},
        {RecordAction::kReport, "recordReport", "Commissioning Report...", "调试报告..."},
    };
    return entries;
}

// Without an app context the flow speaks English.
bool RecordFlow::Chinese() const { return context_.app && context_.app->currentLanguage() == "Chinese"; }

// A session whose serial number is empty counts as not connected.
bool RecordFlow::Connected() const { return context_.session && !context_.session->SerialNumber().empty(); }

void RecordFlow::Run(RecordAction action) {
    switch (action) {
        case RecordAction::kSnapshot:
            return Snapshot();
        case RecordAction::kCompare:
            return Compare();
        case RecordAction::kRestore:
            return Restore();
        case RecordAction::kReport:
            return Report();
    }
}

void RecordFlow::LogEvent(const std::string& english, const std::string& chinese) {
    LogEventPair(context_, english, chinese);
}

record::Json RecordFlow::TakeSnapshotWithProgress() {
    const bool zh = Chinese();
    // The progress starts with a total of 1, and the callback passes on the counts TakeSnapshot
    // reports. Its return value is StepProgress's, which turns false once Cancel is pressed.
    view_.BeginProgress(T("Reading the logger's settings...", "正在读取数据采集器的设置..."), T("Cancel", "取消"), 1);
    record::Json snapshot =
        record::TakeSnapshot(*context_.session, {}, [&](size_t done, size_t total, const std::string& group) {
            // An empty group name shows an empty label instead of a title looked up for it.
            return view_.StepProgress(done, total, group.empty() ? std::string() : record::GroupTitle(group, zh));
        });
    view_.EndProgress();
    return snapshot;
}

void RecordFlow::Snapshot() {
    if (!Connected()) {
        view_.Warn(T("No logger is connected.", "未连接数据采集器。"));
        return;
    }
    // The suggested name carries the serial, as in snapshot-<serial>.json; an empty path means the
    // dialog was cancelled.
    const std::string path = view_.ChooseFileToSave(
        {T("Save Snapshot", "保存快照"), "snapshot-" + context_.session->SerialNumber() + ".json", "JSON", "*.json"});
    if (path.empty()) return;
    std::string error;
    // Nothing is read from the logger for a file that cannot be written.
    if (!record::CanSaveSnapshot(path, error)) {
        view_.Warn(error);
        return;
    }
    const record::Json snapshot = TakeSnapshotWithProgress();
    if (!record::SaveSnapshot(snapshot, path, error)) {
        view_.Warn(error);
        return;
    }
    // Kept only once the file is written, as JSON indented by two spaces, for LastSnapshotText.
    lastSnapshot_ = snapshot.dump(2);
    int failed = 0;
    // Counts the groups whose ok flag is false; with 10 groups and 2 failures the summary reads
    // "10 groups read, 2 failed."
    for (const auto& [name, g] : snapshot["groups"].items()) failed += g["ok"].get<bool>() ? 0 : 1;
    const std::string file = FileNameOf(path);
    LogEvent("Snapshot saved: " + file, "快照已保存: " + file);
    std::string summary = Arg(
        Arg(T("%1 groups read, %2 failed.", "已读取 %1 组, %2 组失败。"), std::to_string(snapshot["groups"].size())),
        std::to_string(failed), "%2");
    // A snapshot not marked complete was stopped early, and the summary says so.
    if (!snapshot["complete"].get<bool>()) summary += T(" Stopped early.", " 已提前停止。");
    view_.Inform(summary);
}

std::optional<record::Json> RecordFlow::OpenSnapshot(const std::string& title) {
    // No file name is suggested for opening. A cancelled dialog returns nothing without a message;
    // a file that fails to load is warned about and also returns nothing.
    const std::string path = view_.ChooseFileToOpen({title, "", "JSON", "*.json"});
    if (path.empty()) return std::nullopt;
    std::string error;
    auto s = record::LoadSnapshot(path, error);
    if (!s) view_.Warn(error);
    return s;
}

RecordTable RecordFlow::CompareTable(const record::Json& a, const record::Json& b, const std::string& bName, bool all,
                                     bool zh) {
    RecordTable table;
    table.title = zh ? "比较" : "Compare";
    table.headings = {zh ? "差异" : "Difference", zh ? "组" : "Group", zh ? "设置" : "Setting",
                      zh ? "快照" : "Snapshot", bName};
    int differing = 0;
    // Rows keep CompareRows' order. marked runs parallel to rows and is true for each differing
    // row, whose first column shows DiffersMark.
    for (const record::CompareRow& row : record::CompareRows(a, b, all, zh)) {
        differing += row.differs ? 1 : 0;
        table.rows.push_back({record::DiffersMark(row.differs, zh), row.groupTitle, row.title, row.a, row.b});
        table.marked.push_back(row.differs);
    }
    // With 3 differing rows the summary reads "3 settings differ; ..."; with none it reads "No
    // differences."
    table.summary = differing == 0 ? std::string(zh ? "没有差异。" : "No differences.")
                                   : Arg(zh ? "%1 项设置不同; 它们列在最前面并标有 \u2260。"
                                            : "%1 settings differ; they are listed first and marked \u2260.",
                                         std::to_string(differing));
    return table;
}

CompareContent RecordFlow::CompareOf(const record::Json& a, const record::Json& b, const std::string& bName) const {
    const bool zh = Chinese();
    // The lambda holds copies of both snapshots, the column name and the language read now. The
    // view can therefore rebuild the table when the check box changes, even after Compare has
    // returned, and the table stays in the language of the moment it was made.
    return {T("Compare", "比较"), T("Show equal fields too", "同时显示相同的字段"),
            [a, b, bName, zh](bool all) { return CompareTable(a, b, bName, all, zh); }};
}

void RecordFlow::Compare() {
    // The first snapshot is chosen before the connection is checked, so a missing logger is
    // reported only after the user picks Logger.
    auto a = OpenSnapshot(T("Compare Snapshot", "比较快照"));
    if (!a) return;
    RecordQuestion ask;
    ask.title = T("Compare", "比较");
    ask.text =
        T("Compare with the connected logger or with another snapshot?", "与已连接的数据采集器还是另一个快照比较?");
    ask.buttons = {T("Logger", "数据采集器"), T("Snapshot...", "快照..."), T("Cancel", "取消")};
    ask.defaultButton = 0;
    ask.cancelButton = 2;
    // 0 is Logger, 1 is another snapshot and 2 is Cancel; closing the box gives 2, which does
    // nothing.
    const int answer = view_.Ask(ask);
    if (answer == 1) {
        // If the second dialog is cancelled, nothing is shown.
        if (auto b = OpenSnapshot(T("Compare With", "比较对象")))
            view_.ShowCompare(CompareOf(*a, *b, T("Other snapshot", "另一个快照")));
    } else if (answer == 0) {
        if (!Connected()) {
            view_.Warn(T("No logger is connected.", "未连接数据采集器。"));
            return;
        }
        // The live side is a fresh read under the progress window; whatever that read returns,
        // stopped early or not, is compared.
        const record::Json live = TakeSnapshotWithProgress();
        view_.ShowCompare(CompareOf(*a, live, T("Logger", "数据采集器")));
    }
}

GroupChoice RecordFlow::GroupChoiceOf(const record::Json& snapshot) const {
    GroupChoice choice;
    choice.title = T("Restore", "恢复");
    choice.prompt = Arg(T("Write these groups to logger %1:", "将以下组写入数据采集器 %1:"),
                        context_.session ? context_.session->SerialNumber() : std::string());
    const bool zh = Chinese();
    // A snapshot without a groups object offers no items, so Restore then writes nothing.
    const auto groups = snapshot.find("groups");
    if (groups == snapshot.end()) return choice;
    // Items follow the order of record::Groups(), not the file's order. Groups that cannot be
    // written, or that the snapshot lacks, are left out.
    for (const record::GroupSpec& g : record::Groups()) {
        const auto entry = groups->find(g.name);
        if (!g.write || entry == groups->end()) continue;
        // A missing ok counts as a failed read: the item is listed with a note but cannot be
        // ticked.
        const bool ok = entry->value("ok", false);
        std::string text = zh ? g.titleZh : g.title;
        if (g.identityBound) text += T("  (this logger and plant only)", "  (仅限此数据采集器和电站)");
        if (!ok) text += T("  (read failed in the snapshot)", "  (快照中读取失败)");
        choice.items.push_back({g.name, text, ok});
    }
    return choice;
}

std::optional<RecordQuestion> RecordFlow::ConfirmationOf(const record::Json& snapshot,
                                                         const std::vector<std::string>& groups) const {
    // There is no question without a session, or when ConfirmationNeeded gives an empty reason.
    if (!context_.session) return std::nullopt;
    const std::string why = record::ConfirmationNeeded(*context_.session, snapshot, groups);
    if (why.empty()) return std::nullopt;
    const std::string target = context_.session->SerialNumber();
    std::string reason = why;
    if (Chinese()) {
        // The same reasons as ConfirmationNeeded gives, in Chinese.
        reason.clear();
        const auto logger = snapshot.find("logger");
        const std::string source = logger == snapshot.end() ? std::string() : logger->value("serial_number", "");
        // A snapshot without a logger serial is shown as (未知).
        if (source != target)
            reason = "快照取自数据采集器 " + (source.empty() ? std::string("(未知)") : source) + ", 而不是 " + target;
        for (const std::string& name : groups) {
            const record::GroupSpec* g = record::FindGroup(name);
            if (!g || !g->identityBound) continue;
            if (!reason.empty()) reason += "; ";
            reason += g->titleZh + " 只属于一个数据采集器及其电站";
        }
    }
    RecordQuestion question;
    question.title = T("Restore", "恢复");
    // The text is the question, a blank line, and then the reasons joined by semicolons.
    question.text = Arg(Arg(T("Write to logger %1?\n\n%2", "写入数据采集器 %1?\n\n%2"), target), reason, "%2");
    question.yesNo = true;
    // No is both the default and what closing the box means, so only an explicit Yes confirms.
    question.defaultButton = kAnswerNo;
    question.cancelButton = kAnswerNo;
    return question;
}

std::string RecordFlow::StatusWords(record::RestoreStatus status) const {
    // The English words come from the record library and the Chinese ones are kept here; a status
    // outside the switch gives an empty text.
    if (!Chinese()) return record::StatusText(status);
    switch (status) {
        case record::RestoreStatus::kVerified:
            return "已写入, 读回一致";
        case record::RestoreStatus::kUnchanged:
            return "已相同, 未发送";
        case record::RestoreStatus::kUnverified:
            return "已写入, 无法核实";
        case record::RestoreStatus::kDiffers:
            return "已写入, 读回不同";
        case record::RestoreStatus::kPartial:
            return "部分写入";
        case record::RestoreStatus::kRefused:
            return "已拒绝";
        case record::RestoreStatus::kNotSent:
            return "未发送";
        case record::RestoreStatus::kFailed:
            return "失败";
    }
    return {};
}

RecordTable RecordFlow::ResultsTable(const std::vector<record::GroupOutcome>& outcomes) const {
    RecordTable table;
    table.title = T("Restore Result", "恢复结果");
    table.headings = {T("Group", "组"), T("Result", "结果"), T("Detail", "详情")};
    for (const auto& o : outcomes) {
        table.rows.push_back({record::GroupTitle(o.group, Chinese()), StatusWords(o.status), o.detail});
        // A row is marked when its status does not count as success.
        table.marked.push_back(!record::Succeeded(o.status));
    }
    return table;
}

void RecordFlow::Restore() {
    // Unlike Compare, the connection is checked before any file is opened.
    if (!Connected()) {
        view_.Warn(T("No logger is connected.", "未连接数据采集器。"));
        return;
    }
    auto snapshot = OpenSnapshot(T("Restore Snapshot", "恢复快照"));
    if (!snapshot) return;
    const GroupChoice choice = GroupChoiceOf(*snapshot);
    const auto chosen = view_.ChooseGroups(choice);
    if (!chosen) return;
    record::RestoreOptions options;
    // Only what was offered and could be ticked, in the table's order.
    for (const GroupChoiceItem& item : choice.items)
        if (item.enabled && std::find(chosen->begin(), chosen->end(), item.name) != chosen->end())
            options.groups.push_back(item.name);
    // If nothing enabled was ticked, the restore ends here with no write and no result table.
    if (options.groups.empty()) return;
    const std::string target = context_.session->SerialNumber();
    // The question is asked only when a chosen group needs confirming. A Yes puts the target
    // serial into the options handed to record::Restore.
    if (const auto question = ConfirmationOf(*snapshot, options.groups)) {
        // No writes none of the groups that needed it; the others were chosen.
        if (view_.Ask(*question) == kAnswerYes) options.confirmedSerial = target;
    }
    const bool zh = Chinese();
    // The progress total is the number of groups to be written.
    view_.BeginProgress(T("Writing...", "正在写入..."), T("Cancel", "取消"), options.groups.size());
    const auto outcomes = record::Restore(
        *context_.session, *snapshot, options,
        [this](const std::string& en, const std::string& chinese) { LogEvent(en, chinese); },
        [&](size_t done, size_t total, const std::string& group) {
            return view_.StepProgress(done, total, record::GroupTitle(group, zh));
        });
    view_.EndProgress();
    // The pages that show a group written (or tried) read it again: what they
    // show is then what the logger has, not what was typed before.
    std::vector<std::string> written;
    // Every outcome's group is announced, refused and failed ones included, so those pages read
    // again as well.
    for (const auto& o : outcomes) written.push_back(o.group);
    context_.windows.TellGroupsRestored(written);
    view_.ShowResults(ResultsTable(outcomes));
}

std::string RecordFlow::ReportHtml(const record::Json& snapshot, const record::ReportCover& cover) const {
    // Without an app the report gets an empty journal; being static, it outlives the call that
    // refers to it.
    static const std::vector<JournalEntry> none;
    return record::ReportHtml(snapshot, cover, context_.app ? context_.app->Journal() : none,
                              Chinese() ? record::ReportLanguage::kChinese : record::ReportLanguage::kEnglish);
}

std::string RecordFlow::CoverFile() const {
    // Empty without an app or a settings path, and then the cover is neither loaded nor saved.
    if (!context_.app || context_.app->settingsFilePath().empty()) return {};
    const std::string& settings = context_.app->settingsFilePath();
    const size_t slash = settings.find_last_of("/\\");
    // Takes the settings file's directory, or "." when its path has no separator:
    // "C:\k\setting.ini" gives "C:\k/report.ini".
    return (slash == std::string::npos ? std::string(".") : settings.substr(0, slash)) + "/report.ini";
}

CoverForm RecordFlow::CoverFormOf(const record::ReportCover& cover, const std::string& date) const {
    CoverForm form;
    form.title = T("Commissioning Report", "调试报告");
    form.prompt = T("These names go on the report's cover and are remembered for the next report.",
                    "这些名称印在报告封面上, 并为下一份报告保留。");
    // The pointers follow kCoverFields' order. The date comes from the argument, so a remembered
    // cover's date is never shown.
    const std::string* values[] = {&cover.plant, &cover.site, &cover.owner, &cover.installer, &cover.company, &date};
    for (size_t i = 0; i < std::size(kCoverFields); ++i)
        form.fields.push_back({kCoverFields[i].name, T(kCoverFields[i].en, kCoverFields[i].zh), *values[i]});
    return form;
}

record::ReportCover RecordFlow::CoverFromAnswers(const std::vector<std::string>& answers) {
    record::ReportCover cover;
    std::string* values[] = {&cover.plant, &cover.site, &cover.owner, &cover.installer, &cover.company, &cover.date};
    // Fewer answers leave the later fields empty, and extra answers are ignored; every value is
    // trimmed, the date included.
    for (size_t i = 0; i < std::size(values) && i < answers.size(); ++i) *values[i] = Trimmed(answers[i]);
    return cover;
}

std::optional<record::ReportCover> RecordFlow::AskCover() {
    const std::string file = CoverFile();
    // Without a cover file the form starts from an empty cover.
    const record::ReportCover remembered = file.empty() ? record::ReportCover{} : record::LoadReportCover(file);
    const platform::LocalTime now = platform::NowLocal();
    char today[16];
    // Today's date as YYYY-MM-DD, ten characters, fills the date field in place of the remembered
    // one.
    std::snprintf(today, sizeof today, "%04d-%02d-%02d", now.year, now.month, now.day);
    const auto answers = view_.AskCover(CoverFormOf(remembered, today));
    // Cancelling the form saves nothing.
    if (!answers) return std::nullopt;
    const record::ReportCover cover = CoverFromAnswers(*answers);
    // The cover is saved as soon as the form is accepted, before the report's file is chosen, so a
    // later cancel still keeps the names.
    if (!file.empty()) record::SaveReportCover(file, cover);
    return cover;
}

std::string RecordFlow::ReportFileName(const record::Json& snapshot, bool pdf) {
    const auto logger = snapshot.find("logger");
    // A snapshot without a logger serial gives "report-.html" or "report-.pdf".
    const std::string serial = logger == snapshot.end() ? std::string() : logger->value("serial_number", "");
    return "report-" + serial + (pdf ? ".pdf" : ".html");
}

std::string RecordFlow::HtmlBeside(const std::string& pdfPath) {
    std::string html = pdfPath;
    // The last four characters are lowercased only for the check: "out.PDF" becomes "out.html",
    // "out.txt" becomes "out.txt.html", and a path shorter than four characters simply gets .html
    // added.
    if (html.size() >= 4) {
        std::string end = html.substr(html.size() - 4);
        for (char& c : end) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        if (end == ".pdf") html.resize(html.size() - 4);
    }
    return html + ".html";
}

void RecordFlow::Report() {
    // The snapshot is chosen first, then the cover, then the output path; a cancel at any step
    // ends the report, though by the output path the cover is already saved.
    auto snapshot = OpenSnapshot(T("Report of Snapshot", "快照报告"));
    if (!snapshot) return;
    const auto cover = AskCover();
    if (!cover) return;
    const bool pdf = view_.WritesPdf();
    const std::string path = view_.ChooseFileToSave(
        {T("Save Report", "保存报告"), ReportFileName(*snapshot, pdf), pdf ? "PDF" : "HTML", pdf ? "*.pdf" : "*.html"});
    if (path.empty()) return;
    const std::string html = ReportHtml(*snapshot, *cover);
    // With a PDF, the same content as HTML beside it.
    const std::string htmlPath = pdf ? HtmlBeside(path) : path;
    // Written beside and renamed over: a half-written report never takes the name.
    const bool htmlOk = !FileNameOf(htmlPath).empty() && platform::WriteOutputFile(htmlPath, html) == 0;
    bool pdfOk = true;
    if (pdf) {
        const auto language = Chinese() ? record::ReportLanguage::kChinese : record::ReportLanguage::kEnglish;
        // The footer callback holds its own copy of the snapshot and of the language instead of
        // referring to the local optional.
        const record::Json s = *snapshot;
        pdfOk = view_.WritePdf(
            html, path, [s, language](int page, int pages) { return record::ReportFooter(s, language, page, pages); },
            record::ReportTitle(s, language));
    }
    // The HTML is written before the PDF is tried. The warning names the PDF's path if the PDF
    // failed and the HTML's otherwise, so when both fail only the PDF is named.
    if (!pdfOk || !htmlOk) {
        view_.Warn(Arg(T("Cannot write %1", "无法写入 %1"), pdfOk ? htmlPath : path));
        return;
    }
    const std::string name = FileNameOf(path);
    // The event is logged only when every file was written, and only a report without a PDF is
    // opened.
    LogEvent("Commissioning report saved: " + name, "调试报告已保存: " + name);
    if (!pdf) view_.OpenDocument(htmlPath);
}

}  // namespace kelvora
