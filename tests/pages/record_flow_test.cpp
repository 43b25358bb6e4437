// The record's flow below both windows, on a view that answers from a script
// and keeps what it was shown: the questions and their order, the tables,
// what is written to the simulator and which events are logged.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>

#include "app/AppContext.h"
#include "link/function_codes.h"
#include "pages/contract/PageContext.h"
#include "pages/record/RecordFlow.h"
#include "record/plain_words.h"
#include "sim/handlers_remote.h"
#include "support/event_texts.h"
#include "support/fast_link.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using record::Json;

// Answers in the order the flow asks; every question kept.
struct ScriptedView : RecordView {
    // Queued paths are handed out one per file dialog, open or save alike; once the queue is
    // empty, each dialog returns an empty path.
    std::deque<std::string> paths;  // for the file dialogs, in turn
    // Scripted answers for Ask; when none are left, Ask returns the question's cancel button.
    std::deque<int> answers;        // for Ask
    // Returned by ChooseGroups; left empty, the group choice counts as cancelled.
    std::optional<std::vector<std::string>> groups;
    // Returned by AskCover; left empty, the report flow stops after the cover form, as the last
    // Report run shows.
    std::optional<std::vector<std::string>> cover;
    // StepProgress returns false from this step on: 3 lets two steps pass and stops at the third.
    size_t cancelAtStep = 0;  // 0: never
    // What WritesPdf reports to the flow.
    bool pdf = false;

    // One word per view call, in call order; tests compare it whole to check the flow's sequence.
    std::vector<std::string> steps;  // what was asked or shown, in order
    std::vector<FileChoice> files;
    std::vector<std::string> warnings, infos;
    std::vector<RecordQuestion> questions;
    std::vector<RecordTable> compares, results;
    std::vector<GroupChoice> choices;
    std::vector<CoverForm> forms;
    std::vector<std::string> opened, pdfTitles;
    // Counts every StepProgress call; these calls push no entry to steps.
    size_t progressSteps = 0;

    // Pops the next scripted path, or returns an empty string when the script has run out.
    std::string Next() {
        if (paths.empty()) return {};
        std::string p = paths.front();
        paths.pop_front();
        return p;
    }
    std::string ChooseFileToOpen(const FileChoice& c) override {
        steps.push_back("open");
        files.push_back(c);
        return Next();
    }
    std::string ChooseFileToSave(const FileChoice& c) override {
        steps.push_back("save");
        files.push_back(c);
        return Next();
    }
    void Warn(const std::string& text) override {
        steps.push_back("warn");
        warnings.push_back(text);
    }
    void Inform(const std::string& text) override {
        steps.push_back("inform");
        infos.push_back(text);
    }
    int Ask(const RecordQuestion& q) override {
        steps.push_back("ask");
        questions.push_back(q);
        if (answers.empty()) return q.cancelButton;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    void BeginProgress(const std::string&, const std::string&, size_t) override { steps.push_back("progress"); }
    bool StepProgress(size_t, size_t, const std::string&) override {
        ++progressSteps;
        // Continues while the count is below cancelAtStep; 0 never cancels.
        return cancelAtStep == 0 || progressSteps < cancelAtStep;
    }
    void EndProgress() override {}
    void ShowCompare(const CompareContent& c) override {
        steps.push_back("compare");
        // Each compare adds two tables, table(false) first, so compares[0] is the false table of
        // the first compare.
        compares.push_back(c.table(false));
        compares.push_back(c.table(true));
    }
    std::optional<std::vector<std::string>> ChooseGroups(const GroupChoice& c) override {
        steps.push_back("groups");
        choices.push_back(c);
        return groups;
    }
    void ShowResults(const RecordTable& t) override {
        steps.push_back("results");
        results.push_back(t);
    }
    std::optional<std::vector<std::string>> AskCover(const CoverForm& f) override {
        steps.push_back("cover");
        forms.push_back(f);
        return cover;
    }
    bool WritesPdf() const override { return pdf; }
    bool WritePdf(const std::string& html, const std::string& path, const Footer& footer,
                  const std::string& title) override {
        pdfTitles.push_back(title);
        // Writes a small file at the path holding the footer for page 1 of 2 and the HTML length,
        // and always reports success.
        std::ofstream(path) << "%PDF " << footer(1, 2) << "\n" << html.size();
        return true;
    }
    // Records the path instead of opening it.
    void OpenDocument(const std::string& path) override { opened.push_back(path); }
};

// Members are built in declaration order, so context and view exist before flow takes them by
// reference.
struct RecordFlowTest : ::testing::Test {
    test::TempDir dir;
    AppContext app;
    test::SimSession link;
    PageContext context;
    ScriptedView view;
    RecordFlow flow{context, view};

    void SetUp() override {
        // The app's program directory is the temporary directory, so files it writes there stay
        // under the test's directory.
        app.SetProgramDirectory(dir.path());
        app.SelectLanguage("English");
        // The serial shows up in suggested file names, prompts and the report.
        link.sim.SetSerial("2406HV0000001234");
        context.app = &app;
        // Filling context after flow is constructed is enough, because flow reaches app and
        // session through its reference to context.
        context.session = link.session.get();
    }
    void Connect() { ASSERT_TRUE(link.Connect()); }
    // A snapshot of the simulator saved at `name` through the flow.
    std::string Saved(const std::string& name) {
        const std::string path = dir.File(name);
        // The path is queued before Snapshot so that its save dialog takes it.
        view.paths.push_back(path);
        flow.Snapshot();
        return path;
    }
};

TEST_F(RecordFlowTest, MenuHasTheFourEntriesInBothLanguages) {
    const struct {
        RecordAction action;
        const char* name;
        const char* en;
        const char* zh;
    } expected[] = {
        {RecordAction::kSnapshot, "recordSnapshot", "Snapshot...", "快照..."},
        {RecordAction::kCompare, "recordCompare", "Compare...", "比较..."},
        {RecordAction::kRestore, "recordRestore", "Restore...", "恢复..."},
        {RecordAction::kReport, "recordReport", "Commissioning Report...", "调试报告..."},
    };
    // The menu must hold exactly these four entries, in this order.
    ASSERT_EQ(RecordMenu().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(RecordMenu()[i].action, expected[i].action);
        EXPECT_STREQ(RecordMenu()[i].name, expected[i].name);
        // In(false) gives English and In(true) gives Chinese.
        EXPECT_STREQ(RecordMenu()[i].In(false), expected[i].en);
        EXPECT_STREQ(RecordMenu()[i].In(true), expected[i].zh);
    }
}

// Without a logger, Snapshot and Restore say so before any file is asked for.
TEST_F(RecordFlowTest, WithoutALoggerNothingIsAskedButTheWarning) {
    for (RecordAction action : {RecordAction::kSnapshot, RecordAction::kRestore}) {
        // The view is reset in place; flow keeps its reference, so it sees the fresh script.
        view = ScriptedView{};
        flow.Run(action);
        EXPECT_EQ(view.steps, std::vector<std::string>{"warn"});
        EXPECT_EQ(view.warnings, std::vector<std::string>{"No logger is connected."});
    }
}

TEST_F(RecordFlowTest, SnapshotAsksForTheFileReadsUnderProgressSavesAndLogs) {
    Connect();
    const std::string path = Saved("s.json");
    // No open dialog and no question: save, the read under progress, then the summary.
    EXPECT_EQ(view.steps, (std::vector<std::string>{"save", "progress", "inform"}));
    // The suggested name is "snapshot-" followed by the logger's serial.
    EXPECT_EQ(view.files[0].suggestedName, "snapshot-2406HV0000001234.json");
    EXPECT_EQ(view.files[0].pattern, "*.json");
    std::string error;
    const auto saved = record::LoadSnapshot(path, error);
    ASSERT_TRUE(saved) << error;
    EXPECT_TRUE((*saved)["complete"].get<bool>());
    ASSERT_TRUE(flow.LastSnapshotText());
    // The text the flow keeps parses to the same JSON as the file.
    EXPECT_EQ(Json::parse(*flow.LastSnapshotText()), *saved);
    EXPECT_GT(view.progressSteps, 5u);
    // The summary counts the groups stored in the file; none failed against the simulator.
    EXPECT_EQ(view.infos[0], std::to_string((*saved)["groups"].size()) + " groups read, 0 failed.");
    // The event names only the file, not its full path.
    EXPECT_EQ(test::EnglishEventTexts(app).back(), "Snapshot saved: s.json");
    EXPECT_EQ(test::ChineseEventTexts(app).back(), "快照已保存: s.json");
}

TEST_F(RecordFlowTest, SnapshotCancelledBetweenGroupsIsSavedAsStoppedEarly) {
    Connect();
    // The third StepProgress call asks the flow to stop.
    view.cancelAtStep = 3;
    const std::string path = Saved("part.json");
    std::string error;
    const auto saved = record::LoadSnapshot(path, error);
    ASSERT_TRUE(saved) << error;
    // A stopped snapshot is still saved, marked as incomplete.
    EXPECT_FALSE((*saved)["complete"].get<bool>());
    ASSERT_EQ(view.infos.size(), 1u);
    EXPECT_NE(view.infos[0].find("Stopped early."), std::string::npos) << view.infos[0];
}

// A file that cannot be written is refused before the logger is read.
TEST_F(RecordFlowTest, SnapshotToAnUnwritablePlaceReadsNothing) {
    Connect();
    link.sim.ClearRequests();
    // The folder "missing" does not exist under the temporary directory, so the file cannot be
    // created there.
    view.paths.push_back(dir.File("missing/s.json"));
    flow.Snapshot();
    EXPECT_EQ(view.steps, (std::vector<std::string>{"save", "warn"}));
    // No comm-timeout request since the clear: the logger was not read.
    EXPECT_TRUE(link.RequestsOf(fn::kGetCommTimeout).empty());
    EXPECT_FALSE(flow.LastSnapshotText());
}

TEST_F(RecordFlowTest, CompareTableHasTheDifferingRowsFirstMarkedInEitherLanguage) {
    Connect();
    // The snapshot covers just two groups, comm_timeout and export_control.
    const Json a = record::TakeSnapshot(*link.session, {{}, {"comm_timeout", "export_control"}});
    Json b = a;
    // Changing one field in the copy gives exactly one differing row: 60 s against 90 s.
    b["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 90;
    const struct {
        bool zh;
        std::vector<std::string> headings;
        std::vector<std::string> first;
        std::string summary;
    } cases[] = {
        {false,
         {"Difference", "Group", "Setting", "Snapshot", "Logger"},
         {"≠ differs", "Export control communication timeout", "Timeout", "60 s", "90 s"},
         "1 settings differ; they are listed first and marked ≠."},
        {true,
         {"差异", "组", "设置", "快照", "Logger"},
         {record::DiffersMark(true, true), record::GroupTitle("comm_timeout", true),
          record::FieldTitle("comm_timeout", "seconds", true), "60 s", "90 s"},
         "1 项设置不同; 它们列在最前面并标有 ≠。"},
    };
    for (const auto& c : cases) {
        // The fourth argument picks all rows (true) or only the differing ones (false); the fifth
        // picks Chinese. The column label "Logger" is used as passed, even in Chinese.
        const RecordTable only = RecordFlow::CompareTable(a, b, "Logger", false, c.zh);
        EXPECT_EQ(only.headings, c.headings);
        ASSERT_EQ(only.rows.size(), 1u);
        EXPECT_EQ(only.rows[0], c.first);
        EXPECT_EQ(only.marked, std::vector<bool>{true});
        EXPECT_EQ(only.summary, c.summary);
        const RecordTable all = RecordFlow::CompareTable(a, b, "Logger", true, c.zh);
        // More than three rows means the unchanged fields of both groups follow the one
        // difference.
        ASSERT_GT(all.rows.size(), 3u);
        EXPECT_EQ(all.rows[0], c.first);
        EXPECT_TRUE(all.marked[0]);
        for (size_t r = 1; r < all.rows.size(); ++r) {
            EXPECT_FALSE(all.marked[r]) << r;
            // Unchanged rows carry the not-differing mark in that language.
            EXPECT_EQ(all.rows[r][0], record::DiffersMark(false, c.zh));
        }
    }
    // Comparing a snapshot with itself.
    EXPECT_EQ(RecordFlow::CompareTable(a, a, "Logger", false, false).summary, "No differences.");
}

// Compare with the logger: file, the question (Logger first and default,
// Cancel closes), the logger read, the table.
TEST_F(RecordFlowTest, CompareWithTheLoggerShowsWhatChangedSinceTheSnapshot) {
    Connect();
    const std::string path = Saved("before.json");
    // The active power changes after the snapshot, so it is the one difference.
    link.sim.WithState<sim::RemoteState>([](sim::RemoteState& s) { s.activePower = 77; });
    view = ScriptedView{};
    view.paths.push_back(path);
    // 0 is the Logger button, the first of the three.
    view.answers.push_back(0);
    flow.Compare();
    EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "ask", "progress", "compare"}));
    const RecordQuestion& q = view.questions[0];
    EXPECT_EQ(q.buttons, (std::vector<std::string>{"Logger", "Snapshot...", "Cancel"}));
    EXPECT_EQ(q.defaultButton, 0);
    EXPECT_EQ(q.cancelButton, 2);
    EXPECT_FALSE(q.yesNo);
    ASSERT_EQ(view.compares[0].rows.size(), 1u);
    // Column 2 holds the setting and column 4 the logger's value with its unit.
    EXPECT_EQ(view.compares[0].rows[0][2], "Active power set point");
    EXPECT_EQ(view.compares[0].rows[0][4], "77 kW");
    EXPECT_EQ(view.compares[0].headings.back(), "Logger");

    // Cancel: nothing read, nothing shown.
    view = ScriptedView{};
    view.paths.push_back(path);
    // No answer is scripted, so Ask returns cancel button 2 and the flow stops there.
    flow.Compare();
    EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "ask"}));
}

TEST_F(RecordFlowTest, RestoreOffersWritableGroupsAndWritesTheTickedOnesBack) {
    Connect();
    // This snapshot is taken before the active power becomes 77.
    const std::string path = Saved("before.json");
    link.sim.WithState<sim::RemoteState>([](sim::RemoteState& s) { s.activePower = 77; });
    // A snapshot whose comm_timeout read failed.
    std::string error;
    Json s = *record::LoadSnapshot(path, error);
    // comm_timeout becomes a failed read that holds an error instead of fields.
    s["groups"]["comm_timeout"] = Json{{"ok", false}, {"error", "no answer"}};
    const std::string failed = dir.File("failed.json");
    ASSERT_TRUE(record::SaveSnapshot(s, failed, error)) << error;

    view = ScriptedView{};
    view.paths.push_back(failed);
    // The failed group is named too, so the test can show it is skipped.
    view.groups = std::vector<std::string>{"remote_control", "comm_timeout"};
    flow.Restore();
    EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "groups", "progress", "results"}));
    const GroupChoice& choice = view.choices[0];
    EXPECT_EQ(choice.prompt, "Write these groups to logger 2406HV0000001234:");
    // Every offered item is a writable group; only the failed one is disabled, and the identity
    // note appears exactly on identity-bound groups.
    for (const GroupChoiceItem& item : choice.items) {
        const record::GroupSpec* g = record::FindGroup(item.name);
        ASSERT_NE(g, nullptr) << item.name;
        EXPECT_TRUE(g->write) << item.name;
        EXPECT_EQ(item.enabled, item.name != "comm_timeout") << item.name;
        EXPECT_EQ(item.text.find("(this logger and plant only)") != std::string::npos, g->identityBound) << item.text;
    }
    // lan must be among the offered groups.
    EXPECT_NE(std::find_if(choice.items.begin(), choice.items.end(),
                           [](const GroupChoiceItem& i) { return i.name == "lan"; }),
              choice.items.end());
    // The failed group is not written even though it was named.
    const RecordTable& results = view.results[0];
    EXPECT_EQ(results.headings, (std::vector<std::string>{"Group", "Result", "Detail"}));
    ASSERT_EQ(results.rows.size(), 1u);
    EXPECT_EQ(results.rows[0][0], "Remote control values");
    EXPECT_EQ(results.rows[0][1], "written and read back equal");
    // The snapshot's active power, taken before 77 was set, is back in the simulator.
    EXPECT_EQ(link.sim.State<sim::RemoteState>().activePower, 0);
    // The restore logs at least one event.
    EXPECT_FALSE(test::EnglishEventTexts(app).empty());
}

// The LAN settings change how the logger is reached: a Yes/No question, No
// the default, in the chosen language; No sends none of them.
TEST_F(RecordFlowTest, RestoreOfTheAddressAsksFirstAndNoSendsNothing) {
    Connect();
    const std::string path = Saved("before.json");
    std::string error;
    Json s = *record::LoadSnapshot(path, error);
    // A changed DNS value gives the lan group something to write.
    s["groups"]["lan"]["fields"]["dns"]["value"] = "192.168.1.9";
    ASSERT_TRUE(record::SaveSnapshot(s, path, error)) << error;
    const struct {
        const char* language;
        int answer;
        const char* text;
        size_t lanWrites;
        std::string status;
    } cases[] = {
        {"English", kAnswerNo, "belongs to one logger and its plant", 0, "refused"},
        {"Chinese", kAnswerNo, "只属于一个数据采集器及其电站", 0, "已拒绝"},
        {"English", kAnswerYes, "Write to logger 2406HV0000001234?", 1, "written and read back equal"},
    };
    // The language is switched for each case: No is tried in both languages, Yes in English only.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        app.SelectLanguage(c.language);
        link.sim.ClearRequests();
        view = ScriptedView{};
        view.paths.push_back(path);
        view.groups = std::vector<std::string>{"lan"};
        // The scripted answer is for the one Yes/No question, which comes after the group choice
        // and before progress.
        view.answers.push_back(c.answer);
        flow.Restore();
        EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "groups", "ask", "progress", "results"}));
        ASSERT_EQ(view.questions.size(), 1u);
        EXPECT_TRUE(view.questions[0].yesNo);
        EXPECT_EQ(view.questions[0].defaultButton, kAnswerNo);
        // No is both the default and the cancel button, so closing the question also refuses.
        EXPECT_EQ(view.questions[0].cancelButton, kAnswerNo);
        EXPECT_NE(view.questions[0].text.find(c.text), std::string::npos) << view.questions[0].text;
        // kSetLanAddresses goes out only after Yes.
        EXPECT_EQ(link.RequestsOf(fn::kSetLanAddresses).size(), c.lanWrites);
        ASSERT_EQ(view.results.size(), 1u);
        EXPECT_EQ(view.results[0].rows[0][1], c.status);
        // A refused group is marked in the results; a written one is not.
        EXPECT_EQ(view.results[0].marked[0], c.lanWrites == 0);
    }
    // Groups that need no confirmation are not asked about.
    EXPECT_FALSE(flow.ConfirmationOf(s, {"remote_control"}));
}

TEST_F(RecordFlowTest, RestoreCancelledInTheChoiceWritesNothing) {
    Connect();
    const std::string path = Saved("before.json");
    link.sim.ClearRequests();
    view = ScriptedView{};
    view.paths.push_back(path);
    flow.Restore();  // the choice is cancelled
    EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "groups"}));
    // No remote-control item was written.
    EXPECT_TRUE(link.RequestsOf(fn::kSetRemoteControlItem).empty());
}

// The report: the cover (remembered in report.ini, the date of today
// offered), the file, the HTML written whole; a window without PDF opens the
// HTML, one with PDF gets the HTML beside it.
TEST_F(RecordFlowTest, ReportWritesHtmlAndRemembersTheCover) {
    Connect();
    // The report takes its values from this saved snapshot, chosen in the open dialog.
    const std::string snapshot = Saved("s.json");
    const struct {
        bool pdf;
        const char* chosen;
        const char* html;
        const char* suggested;
    } cases[] = {
        {false, "r.html", "r.html", "report-2406HV0000001234.html"},
        {true, "r.PDF", "r.html", "report-2406HV0000001234.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        view = ScriptedView{};
        view.pdf = c.pdf;
        // The first path is for the snapshot to open, the second for the report's save dialog.
        view.paths = {snapshot, dir.File(c.chosen)};
        // Six cover values: the first has spaces to show trimming, and the last is the date.
        view.cover = std::vector<std::string>{" Riverside Solar ", "Mill Lane", "Ada", "Ivo", "Sunwork", "2026-12-14"};
        flow.Report();
        // The cover is asked for before the save dialog.
        EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "cover", "save"}));
        // The suggested extension follows WritesPdf: .pdf with PDF, .html without.
        EXPECT_EQ(view.files[1].suggestedName, c.suggested);
        ASSERT_EQ(view.forms.size(), 1u);
        EXPECT_EQ(view.forms[0].fields.size(), 6u);
        EXPECT_EQ(view.forms[0].fields[5].value.size(), 10u);  // today, YYYY-MM-DD
        // With PDF, the HTML is written beside the chosen r.PDF as r.html.
        const std::string html = test::ReadFile(dir.File(c.html));
        EXPECT_NE(html.find("Riverside Solar"), std::string::npos);
        EXPECT_NE(html.find("2406HV0000001234"), std::string::npos);
        // Only the HTML-only run opens a document; the PDF run goes through WritePdf with a title
        // and opens nothing.
        EXPECT_EQ(view.opened, c.pdf ? std::vector<std::string>{} : std::vector<std::string>{dir.File(c.html)});
        EXPECT_EQ(view.pdfTitles.size(), c.pdf ? 1u : 0u);
        // The event names the file as chosen, so r.PDF keeps its upper-case extension.
        EXPECT_EQ(test::EnglishEventTexts(app).back(), std::string("Commissioning report saved: ") + c.chosen);
    }
    // The names come back for the next report, trimmed; the date is not kept.
    view = ScriptedView{};
    // Only the snapshot path is queued: no cover is scripted, so the form is cancelled and no save
    // dialog follows.
    view.paths = {snapshot};
    flow.Report();
    ASSERT_EQ(view.forms.size(), 1u);
    // The remembered name comes back without its spaces.
    EXPECT_EQ(view.forms[0].fields[0].value, "Riverside Solar");
    EXPECT_EQ(view.forms[0].fields[4].value, "Sunwork");
    EXPECT_EQ(view.steps, (std::vector<std::string>{"open", "cover"}));
}

}  // namespace
}  // namespace kelvora
