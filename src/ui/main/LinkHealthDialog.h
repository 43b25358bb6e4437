#pragma once
#include <QDialog>
#include <memory>
#include <string>

#include "pages/contract/PageContext.h"
#include "pages/main/LinkHealthPresenter.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace kelvora {

// Link health, opened from the logger panel: LinkHealthPresenter drawn with
// Qt widgets. The session's counters (refreshed every second), the
// communication test with its progress and cancel, and the support bundle.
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
    bool TestRunning() const { return presenter_->TestRunning(); }
    // Asks for a file name, then writes the bundle there.
    void SaveBundle();
    // Writes the bundle to `path`; empty on success, else the reason.
    std::string SaveBundleTo(const std::string& path) { return presenter_->SaveBundleTo(path); }

    QLabel* CounterValue(int row) const { return counterValues_[row]; }
    QProgressBar* Progress() const { return progress_; }
    QLabel* TestResult() const { return testResult_; }
    QPushButton* StartButton() const { return start_; }
    QSpinBox* CountBox() const { return count_; }
    QSpinBox* SpacingBox() const { return spacing_; }
    LinkHealthPresenter& Presenter() const { return *presenter_; }

    // Rows of the counters, in order (the presenter's).
    static constexpr int kConnectedSince = LinkHealthPresenter::kConnectedSince;
    static constexpr int kAnswersFirst = LinkHealthPresenter::kAnswersFirst;
    static constexpr int kRoundTrip = LinkHealthPresenter::kRoundTrip;
    static constexpr int kCounterRows = LinkHealthPresenter::kCounterRows;

private:
    QString Text(const char* key) const;
    // The test's part as the presenter has it now.
    void DrawTest();

    std::unique_ptr<LinkHealthPresenter> presenter_;
    QLabel* counterValues_[kCounterRows] = {};
    QSpinBox *count_ = nullptr, *spacing_ = nullptr;
    QPushButton *start_ = nullptr, *cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* testResult_ = nullptr;
    QTimer* refresh_ = nullptr;
};

}  // namespace kelvora
