#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/record/RecordFlow.h"
#include "record/report.h"
#include "record/snapshot.h"

class QDialog;
class QMenu;
class QProgressDialog;
class QWidget;

namespace kelvora {

struct PageContext;

// Snapshot, Compare, Restore and Report in the window's system menu, drawn
// with Qt: file choices, a progress bar with a cancel between groups, the
// tables of differences and of restore results, and the report as PDF and
// HTML. What is asked and shown comes from the record flow (pages/record).
class RecordActions : public QObject, private RecordView {
    Q_OBJECT
public:
    RecordActions(QWidget* window, PageContext& context);
    ~RecordActions() override;
    // Appends the four actions (after a separator); their texts follow the language.
    void AddTo(QMenu* menu);

    // Reads a snapshot with a progress dialog; the snapshot says whether it
    // was stopped early.
    record::Json TakeSnapshotWithProgress() { return flow_.TakeSnapshotWithProgress(); }
    // The report of `snapshot` with the session's journal in the current language.
    std::string ReportHtml(const record::Json& snapshot, const record::ReportCover& cover) const {
        return flow_.ReportHtml(snapshot, cover);
    }
    // Prints HTML to an A4 PDF (text in points, tables across the page's
    // width), `footer(page, pages)` at the foot of each page; false when the
    // file cannot be written.
    using Footer = std::function<QString(int page, int pages)>;
    static bool WritePdf(const QString& html, const QString& path, const Footer& footer = {},
                         const QString& title = QString());
    // Where the cover's names are remembered: report.ini beside setting.ini.
    std::string CoverFile() const { return flow_.CoverFile(); }

    // The last snapshot saved from the window, as its JSON text (the support bundle takes it).
    const std::optional<std::string>& LastSnapshotText() const { return flow_.LastSnapshotText(); }

    void OnSnapshot() { flow_.Snapshot(); }
    void OnCompare() { flow_.Compare(); }
    void OnRestore() { flow_.Restore(); }
    void OnReport() { flow_.Report(); }

    // The Compare dialog (shown, not run): differing rows first, marked.
    QDialog* OpenCompare(const record::Json& a, const record::Json& b, const QString& bName);

private:
    QDialog* OpenCompare(const CompareContent& compare);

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
    bool WritesPdf() const override { return true; }
    bool WritePdf(const std::string& html, const std::string& path, const RecordView::Footer& footer,
                  const std::string& title) override;

    QWidget* window_;
    RecordFlow flow_;
    std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace kelvora
