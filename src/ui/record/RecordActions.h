#pragma once
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "record/report.h"
#include "record/snapshot.h"

class QDialog;
class QMenu;
class QWidget;

namespace kelvora {

struct PageContext;

// Snapshot, Compare, Restore and Report in the window's system menu: file
// choices, a progress bar with a cancel between groups, the tables of
// differences and of restore results, and the report as PDF and HTML.
class RecordActions : public QObject {
    Q_OBJECT
public:
    RecordActions(QWidget* window, PageContext& context);
    // Appends the four actions (after a separator); their texts follow the language.
    void AddTo(QMenu* menu);

    // Reads a snapshot with a progress dialog; the snapshot says whether it
    // was stopped early.
    record::Json TakeSnapshotWithProgress();
    // The report of `snapshot` with the session's journal in the current language.
    std::string ReportHtml(const record::Json& snapshot, const record::ReportCover& cover) const;
    // Prints HTML to an A4 PDF (text in points, tables across the page's
    // width), `footer(page, pages)` at the foot of each page; false when the
    // file cannot be written.
    using Footer = std::function<QString(int page, int pages)>;
    static bool WritePdf(const QString& html, const QString& path, const Footer& footer = {},
                         const QString& title = QString());
    // The report dialog: the cover's names (remembered from the last report)
    // and the date; nothing when cancelled.
    std::optional<record::ReportCover> AskCover();
    // Where the cover's names are remembered: report.ini beside setting.ini.
    std::string CoverFile() const;

    // The last snapshot saved from the window, as its JSON text (the support bundle takes it).
    const std::optional<std::string>& LastSnapshotText() const { return lastSnapshot_; }

    void OnSnapshot();
    void OnCompare();
    void OnRestore();
    void OnReport();

private:
    bool Chinese() const;
    QString T(const char* english, const char* chinese) const;
    std::optional<record::Json> OpenSnapshot(const QString& title);
    void LogEvent(const std::string& english, const std::string& chinese);
    void ShowCompare(const record::Json& a, const record::Json& b, const QString& bName);

public:
    // The Compare dialog (shown, not run): differing rows first, marked.
    QDialog* OpenCompare(const record::Json& a, const record::Json& b, const QString& bName);

private:
    QWidget* window_;
    PageContext& context_;
    std::optional<std::string> lastSnapshot_;
};

}  // namespace kelvora
