#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pages/record/RecordFlow.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/support/Win32.h"

namespace kelvora {
struct PageContext;
}

namespace kelvora::win {

// Where the record's files come from and go: the platform's file dialogs and
// the default browser; tests hand in their own paths.
class RecordFiles {
public:
    virtual ~RecordFiles() = default;
    // A path (UTF-8), empty when the user cancels.
    virtual std::string ChooseToOpen(HWND owner, const FileChoice& choice) = 0;
    virtual std::string ChooseToSave(HWND owner, const FileChoice& choice) = 0;
    // Shows a written document with the program the system has for it.
    virtual void Open(HWND owner, const std::string& path) = 0;
};

// GetOpenFileNameW / GetSaveFileNameW and ShellExecuteW.
class SystemRecordFiles : public RecordFiles {
public:
    std::string ChooseToOpen(HWND owner, const FileChoice& choice) override;
    std::string ChooseToSave(HWND owner, const FileChoice& choice) override;
    void Open(HWND owner, const std::string& path) override;
};

// Snapshot, Compare, Restore and Commissioning Report in the main window's
// system menu, drawn with Win32: file dialogs, a progress window with
// Cancel, the compare and restore-result tables in list views, the group
// choice with check boxes, the report's cover form. The report is written as
// HTML (no PDF on Windows) and opened in the default browser. What is asked
// and shown comes from the record flow (pages/record).
class RecordActions : private RecordView {
public:
    // The menu commands (below the system's own, apart from the presenter's).
    static constexpr int kSnapshotCommand = 0x7E10;
    static constexpr int kCompareCommand = 0x7E11;
    static constexpr int kRestoreCommand = 0x7E12;
    static constexpr int kReportCommand = 0x7E13;

    RecordActions(HWND owner, PageContext& context, const DialogFont& font);
    ~RecordActions() override;
    RecordActions(const RecordActions&) = delete;
    RecordActions& operator=(const RecordActions&) = delete;

    // Appends the four entries after a separator the first time, and sets
    // their texts in the current language every time (call it before the
    // menu is shown).
    void AddTo(HMENU menu);
    // Runs a command of the four; false for any other command.
    bool OnCommand(int command);

    // The last snapshot saved from the window, as its JSON text (the support bundle takes it).
    const std::optional<std::string>& LastSnapshotText() const { return flow_.LastSnapshotText(); }
    RecordFlow& Flow() { return flow_; }

    // The file dialogs and the browser (the system's by default).
    void SetFiles(std::unique_ptr<RecordFiles> files) { files_ = std::move(files); }
    // Called once each of the record's own windows is shown, before its loop
    // runs ("ask", "groups", "compare", "results", "cover", "progress"):
    // tests answer it from there.
    void SetShownHook(std::function<void(HWND, const std::string& kind)> hook) { shown_ = std::move(hook); }

    // Control ids in the record's windows.
    static constexpr int kList = 200;     // compare and results tables
    static constexpr int kShowAll = 201;  // compare: the equal fields too
    static constexpr int kSummary = 202;
    static constexpr int kProgressBar = 203;
    static constexpr int kProgressLabel = 204;
    static constexpr int kFirstChoice = 300;  // group choice boxes, question buttons, cover edits: in their order

private:
    // --- RecordView
    std::string ChooseFileToOpen(const FileChoice& choice) override;
    std::string ChooseFileToSave(const FileChoice& choice) override;
    void Warn(const std::string& text) override;
    void Inform(const std::string& text) override;
    int Ask(const RecordQuestion& question) override;
    void BeginProgress(const std::string& label, const std::string& cancel, size_t total) override;
    bool StepProgress(size_t done, size_t total, const std::string& label) override;
    void EndProgress() override;
    void ShowCompare(const CompareContent& compare) override;
    std::optional<std::vector<std::string>> ChooseGroups(const GroupChoice& choice) override;
    void ShowResults(const RecordTable& results) override;
    std::optional<std::vector<std::string>> AskCover(const CoverForm& form) override;
    void OpenDocument(const std::string& path) override;

    void Shown(HWND window, const std::string& kind) const;

    HWND owner_;
    const DialogFont& font_;
    RecordFlow flow_;
    std::unique_ptr<RecordFiles> files_;
    std::function<void(HWND, const std::string&)> shown_;
    struct Progress;
    std::unique_ptr<Progress> progress_;
    bool separatorAdded_ = false;
};

}  // namespace kelvora::win
