#pragma once
#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "record/report.h"
#include "record/snapshot.h"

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
    // The report of `snapshot` with the session's events in the current language.
    std::string ReportHtml(const record::Json& snapshot) const;
    // Prints HTML to an A4 PDF; false when the file cannot be written.
    static bool WritePdf(const QString& html, const QString& path);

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

    QWidget* window_;
    PageContext& context_;
    std::optional<std::string> lastSnapshot_;
};

}  // namespace kelvora
