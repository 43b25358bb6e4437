#pragma once
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/CommunicationTest.h"
#include "pages/contract/PageContext.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kelvora {

// The commissioning record as JSON text, when there is one.
using SnapshotProvider = std::function<std::optional<std::string>()>;

// Link health, opened from the logger panel: the session's counters
// (refreshed every second), the communication test with its progress and
// cancel, and the support bundle.
class LinkHealthDialog : public QDialog {
    Q_OBJECT
public:
    LinkHealthDialog(PageContext& context, SnapshotProvider snapshot, QWidget* parent = nullptr);
    ~LinkHealthDialog() override;

    // Redraws the counters from the session.
    void RefreshCounters();
    // Starts the communication test, or shows why it cannot run.
    void StartTest();
    void CancelTest();
    bool TestRunning() const { return test_ && test_->Running(); }
    // Asks for a file name, then writes the bundle there.
    void SaveBundle();
    // Writes the bundle to `path`; empty on success, else the reason.
    std::string SaveBundleTo(const std::string& path);

    QLabel* CounterValue(int row) const { return counterValues_[row]; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* TestResult() const { return testResult_; }
    QPushButton* StartButton() const { return start_; }
    QSpinBox* CountBox() const { return count_; }
    QSpinBox* SpacingBox() const { return spacing_; }

    // Rows of the counters, in order.
    enum CounterRow {
        kConnectedSince,
        kReconnects,
        kRequestsSent,
        kAnswersFirst,  // one row per LinkOutcome from here
        kRoundTrip = kAnswersFirst + static_cast<int>(kLinkOutcomeCount),
        kCounterRows
    };

private:
    QString Text(const char* key) const;
    void ShowProgress(const CommunicationTest::Progress& p);
    void ShowResult(const CommTestResult& r);
    void SetTestRunning(bool running);
    void LogEvent(const std::string& english, const std::string& chinese);

    PageContext& context_;
    SnapshotProvider snapshot_;
    std::unique_ptr<CommunicationTest> test_;
    QLabel* counterValues_[kCounterRows] = {};
    QSpinBox *count_ = nullptr, *spacing_ = nullptr;
    QPushButton *start_ = nullptr, *cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* testResult_ = nullptr;
    QTimer* refresh_ = nullptr;
};

}  // namespace kelvora
