#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/CommunicationTest.h"
#include "link/LinkCounters.h"
#include "pages/contract/Page.h"
#include "pages/contract/PageContext.h"

namespace kelvora {

// The commissioning record as JSON text, when there is one.
using SnapshotProvider = std::function<std::optional<std::string>()>;

// The logger panel's link health, the same in both windows: the session's
// counters as rows of label keys and value texts, the communication test
// (its typed options, why it does not start, its progress and its result,
// the event pair it logs) and the support bundle (its default name, its
// outcome texts and event pairs). A window draws it: it refreshes the
// counters every kRefreshMs, and redraws the test's part when told.
//
// The test's worker reports through the context's UiDispatcher only; a
// report that arrives after the presenter is gone does nothing.
class LinkHealthPresenter {
public:
    static constexpr unsigned kRefreshMs = 1000;

    // Rows of the counters, in order.
    enum CounterRow {
        kConnectedSince,
        kReconnects,
        kRequestsSent,
        kAnswersFirst,  // one row per LinkOutcome from here
        kRoundTrip = kAnswersFirst + static_cast<int>(kLinkOutcomeCount),
        kCounterRows
    };
    // The language key of a row's label.
    static const char* CounterKey(int row);

    // The test's typed options: their ranges and the labels a refusal names.
    static constexpr NumberField kCountField{"IDC_LINK_TEST_COUNT", 1, CommTestOptions::kMaxCount};
    static constexpr NumberField kSpacingField{"IDC_LINK_TEST_SPACING", 0, CommTestOptions::kMaxSpacingMs};

    // `toolkit` names the window's toolkit in the bundle ("Qt 6.4.2", "Win32").
    LinkHealthPresenter(PageContext& context, SnapshotProvider snapshot, std::string toolkit);
    ~LinkHealthPresenter();  // cancels a running test and waits for its worker
    LinkHealthPresenter(const LinkHealthPresenter&) = delete;
    LinkHealthPresenter& operator=(const LinkHealthPresenter&) = delete;

    // The text of a language key.
    std::string Text(const char* key) const;
    // "%1".."%9" of a language text replaced, each once, as text.
    static std::string Fill(std::string text, const std::vector<std::string>& args);

    // --- counters
    // The rows' value texts; "connected since" in local time, or `notConnected`.
    static std::vector<std::string> CounterTexts(const LinkCounterSnapshot& counters, const std::string& notConnected);
    // The rows' value texts from the session now (empty without a session).
    std::vector<std::string> CounterValues() const;

    // --- the communication test
    // Called on the UI thread when the test's state, progress or result changed.
    void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }
    // A test can run at all (there is a session).
    bool CanTest() const { return test_ != nullptr; }
    static int DefaultCount() { return CommTestOptions{}.count; }
    static int DefaultSpacingMs() { return static_cast<int>(CommTestOptions{}.spacingMs); }
    // Starts a test with the typed count and spacing. A typed number that is
    // no number or beyond its field's range: the refusal naming the field
    // comes back for a message box, and nothing starts. A test that cannot
    // start (not connected, another exchange under way) says why in
    // ResultText(). Empty otherwise.
    std::string StartTest(const std::string& countText, const std::string& spacingText);
    void CancelTest();
    // From the start until its result is shown.
    bool TestRunning() const { return running_; }
    int ProgressDone() const { return progressDone_; }
    int ProgressTotal() const { return progressTotal_; }
    const std::string& ResultText() const { return result_; }
    // The result as the dialog shows it, and the event pair it logs.
    std::string ResultTextOf(const CommTestResult& result) const;
    static std::pair<std::string, std::string> ResultEvents(const CommTestResult& result);

    // --- the support bundle
    // "kelvora-support-20261214-090507.zip" (local time).
    static std::string DefaultBundleName(std::chrono::system_clock::time_point now);
    // Gathers and writes the bundle to `path`, then logs the outcome. Empty on
    // success, else the reason.
    std::string SaveBundleTo(const std::string& path);
    struct BundleOutcome {
        bool saved = false;
        std::string message;  // for the message box
    };
    // SaveBundleTo with the message the window shows.
    BundleOutcome SaveBundle(const std::string& path);

private:
    void LogEvent(const std::string& english, const std::string& chinese);
    void OnProgress(const CommunicationTest::Progress& progress);
    void OnFinished(const CommTestResult& result);
    void Tell();

    PageContext& context_;
    SnapshotProvider snapshot_;
    std::string toolkit_;
    std::unique_ptr<CommunicationTest> test_;
    std::function<void()> changed_;
    bool running_ = false;
    int progressDone_ = 0, progressTotal_ = DefaultCount();
    std::string result_;
    // Reports posted by the worker hold a weak reference: once the presenter
    // is gone they find nothing to report to.
    std::shared_ptr<LinkHealthPresenter*> self_ = std::make_shared<LinkHealthPresenter*>(this);
};

}  // namespace kelvora
