#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "record/report.h"
#include "record/snapshot.h"

// Snapshot, Compare, Restore and Commissioning Report as both windows offer
// them in the system menu: which questions are asked in which order, with
// which texts and default buttons, what the tables hold, what is written and
// which event pairs are logged. A window draws what it is handed
// (RecordView); nothing here knows a toolkit.
namespace kelvora {

struct PageContext;

enum class RecordAction { kSnapshot, kCompare, kRestore, kReport };

struct RecordMenuEntry {
    RecordAction action;
    const char* name;  // the entry's object name ("recordSnapshot")
    const char* en;
    const char* zh;
    const char* In(bool chinese) const { return chinese ? zh : en; }
};
// The four entries, in menu order, after a separator.
const std::vector<RecordMenuEntry>& RecordMenu();

// A file dialog's question; the window adds its own way of asking.
struct FileChoice {
    std::string title;
    std::string suggestedName;  // empty: none
    std::string filterName;     // "JSON"
    std::string pattern;        // "*.json"
};

// A question with buttons of its own. A Yes/No question (`yesNo`) has Yes
// first and No second, and No is the default: it guards a write.
struct RecordQuestion {
    std::string title;
    std::string text;
    std::vector<std::string> buttons;  // empty for a Yes/No question
    int defaultButton = 0;
    int cancelButton = -1;  // what closing the box means; -1: the last button
    bool yesNo = false;
};
inline constexpr int kAnswerYes = 0;
inline constexpr int kAnswerNo = 1;

// A table the window shows as it is (Compare, restore results).
struct RecordTable {
    std::string title;
    std::string summary;  // a line above the table; empty: none
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> rows;
    std::vector<bool> marked;  // per row: a differing row, drawn so it stands out
};

// The Compare dialog: a table that can show the equal fields too.
struct CompareContent {
    std::string title;
    std::string showAllText;  // the check box that adds the equal fields
    std::function<RecordTable(bool all)> table;
};

// The restore's choice of groups: none ticked at first.
struct GroupChoiceItem {
    std::string name;  // the group's name (record/groups.cpp)
    std::string text;  // what the check box says
    bool enabled = true;
};
struct GroupChoice {
    std::string title;
    std::string prompt;
    std::vector<GroupChoiceItem> items;
};

// The report dialog: the cover's names and the date.
struct CoverFormField {
    const char* name;  // "reportPlant"
    std::string label;
    std::string value;
};
struct CoverForm {
    std::string title;
    std::string prompt;
    std::vector<CoverFormField> fields;
};

// What a window draws for the flow. Answers come back as the flow asks.
class RecordView {
public:
    virtual ~RecordView() = default;
    // A path, empty when the user cancels.
    virtual std::string ChooseFileToOpen(const FileChoice& choice) = 0;
    virtual std::string ChooseFileToSave(const FileChoice& choice) = 0;
    virtual void Warn(const std::string& text) = 0;
    virtual void Inform(const std::string& text) = 0;
    // The index of the button pressed (cancelButton when the box is closed).
    virtual int Ask(const RecordQuestion& question) = 0;
    // A progress window with Cancel; Step returns false once Cancel was pressed.
    virtual void BeginProgress(const std::string& label, const std::string& cancel, size_t total) = 0;
    virtual bool StepProgress(size_t done, size_t total, const std::string& label) = 0;
    virtual void EndProgress() = 0;
    virtual void ShowCompare(const CompareContent& compare) = 0;
    // The names ticked; nothing when cancelled.
    virtual std::optional<std::vector<std::string>> ChooseGroups(const GroupChoice& choice) = 0;
    virtual void ShowResults(const RecordTable& results) = 0;
    // The fields' values in the form's order; nothing when cancelled.
    virtual std::optional<std::vector<std::string>> AskCover(const CoverForm& form) = 0;
    // Whether the window prints the report to PDF (the HTML then goes beside it).
    virtual bool WritesPdf() const { return false; }
    using Footer = std::function<std::string(int page, int pages)>;
    virtual bool WritePdf(const std::string& html, const std::string& path, const Footer& footer,
                          const std::string& title) {
        (void)html, (void)path, (void)footer, (void)title;
        return false;
    }
    // Shows a written report (the window without PDF opens the HTML in the browser).
    virtual void OpenDocument(const std::string& path) { (void)path; }
};

class RecordFlow {
public:
    RecordFlow(PageContext& context, RecordView& view) : context_(context), view_(view) {}

    void Run(RecordAction action);
    void Snapshot();
    void Compare();
    void Restore();
    void Report();

    bool Chinese() const;
    // The text of the current language.
    std::string T(const char* english, const char* chinese) const { return Chinese() ? chinese : english; }

    // Reads every group under the progress window; the snapshot says whether
    // it was stopped early.
    record::Json TakeSnapshotWithProgress();
    // The report of `snapshot` with the session's journal in the current language.
    std::string ReportHtml(const record::Json& snapshot, const record::ReportCover& cover) const;
    // Where the cover's names are remembered: report.ini beside setting.ini
    // (empty without one).
    std::string CoverFile() const;
    // The last snapshot saved, as its JSON text (the support bundle takes it).
    const std::optional<std::string>& LastSnapshotText() const { return lastSnapshot_; }

    // --- what the window is handed, each on its own for the tests
    // The Compare table: differing rows first and marked; the equal ones too when `all`.
    static RecordTable CompareTable(const record::Json& a, const record::Json& b, const std::string& bName, bool all,
                                    bool chinese);
    CompareContent CompareOf(const record::Json& a, const record::Json& b, const std::string& bName) const;
    // The groups a restore of `snapshot` offers: those that can be written
    // and are in the snapshot; a failed read is offered, not enabled.
    GroupChoice GroupChoiceOf(const record::Json& snapshot) const;
    // The Yes/No question before writing `groups` (No the default), or
    // nothing when they need no confirmation: a snapshot of another logger,
    // or a group that belongs to this logger and its plant (its address, its
    // inverters).
    std::optional<RecordQuestion> ConfirmationOf(const record::Json& snapshot,
                                                 const std::vector<std::string>& groups) const;
    RecordTable ResultsTable(const std::vector<record::GroupOutcome>& outcomes) const;
    // A restore outcome's words in the current language.
    std::string StatusWords(record::RestoreStatus status) const;
    // The report's file name for a snapshot ("report-<serial>.pdf" or .html)
    // and where the HTML goes beside a PDF.
    static std::string ReportFileName(const record::Json& snapshot, bool pdf);
    static std::string HtmlBeside(const std::string& pdfPath);
    CoverForm CoverFormOf(const record::ReportCover& cover, const std::string& date) const;
    // The cover from the form's answers (trimmed); the date as typed.
    static record::ReportCover CoverFromAnswers(const std::vector<std::string>& answers);

private:
    bool Connected() const;
    std::optional<record::Json> OpenSnapshot(const std::string& title);
    void LogEvent(const std::string& english, const std::string& chinese);
    std::optional<record::ReportCover> AskCover();

    PageContext& context_;
    RecordView& view_;
    std::optional<std::string> lastSnapshot_;
};

}  // namespace kelvora
