// The search progress dialog with the fake view, over real sweeps in a /24
// of the test's own (tests/discovery/sweep_net.h).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app/AppContext.h"
#include "discovery/sweep_net.h"
#include "link/Discovery.h"
#include "link/TarnDataLog.h"
#include "log/diag_log.h"
#include "pages/dialogs/TarnSearchDlg.h"
#include "support/FakePageView.h"
#include "support/temp_dir.h"

namespace kelvora {
namespace {

using D = TarnSearchDlg;
using test::FakePageView;
using test::SweepNet;

// Fixture for the device search dialog. It provides a temporary program directory holding a
// Chinese language file, with the diagnostic log redirected into it, and a PageContext wired to
// the app, the session and the fake modal runner. SweepNet supplies the network that the sweeps
// probe.
class SearchDialog : public ::testing::Test {
protected:
    void SetUp() override {
        std::string problem = SweepNet::IsolationProblem();
        // IsolationProblem returns an empty string when SweepNet can set up its network; any other
        // text is the reason the test is skipped.
        if (!problem.empty()) GTEST_SKIP() << problem;
        std::filesystem::create_directory((program.path() + "/Language"));
        test::WriteFile(program.File("Language/Chinese.ini"),
                        "[Setting]\nLanguage=Chinese\n[String]\nIDC_STATIC_SEARCH=正在搜索数据采集器...\n");
        app.SetProgramDirectory(program.path());
        app.SelectLanguage("Chinese");
        diaglog::Redirect(program.File("sweep.log"));
        context.app = &app;
        context.session = &session;
        context.modals = &modals;
    }
    void TearDown() override { diaglog::Redirect(""); }

    test::TempDir program;
    AppContext app;
    TarnDataLog session;
    test::FakeModalRunner modals;
    PageContext context;
    SweepNet net;
};

// Needs no fixture. It checks the dialog's own layout, whose caption and styling hold before any
// language text is applied.
TEST(SearchDialogTemplate, HasTheStyledLoadingText) {
    PageContext context;
    Discovery discovery;
    D dialog(context, discovery);
    PageLayout layout = dialog.Layout();
    EXPECT_EQ(151, layout.templateId);
    EXPECT_EQ(291, layout.widthDlu);
    EXPECT_EQ(41, layout.heightDlu);
    const ControlSpec* text = layout.Find(D::kSearchText);
    ASSERT_NE(nullptr, text);
    // This is the template caption. At init the dialog shows the localized IDC_STATIC_SEARCH text
    // instead, as the next test sees.
    EXPECT_EQ("加载中...", text->caption);
    EXPECT_EQ("华文楷体", text->font.face);
    EXPECT_EQ(30, text->font.heightPx);
    EXPECT_EQ(10, text->font.widthPx);
    EXPECT_EQ(900, text->font.weight);
    EXPECT_EQ(0x1000000u | 46u << 16 | 138u << 8 | 87u, text->textColor);
    EXPECT_TRUE(text->transparent);
    EXPECT_TRUE(text->centered);
    EXPECT_NE(nullptr, layout.Find(D::kProgressText));
    const ControlSpec* bar = layout.Find(D::kProgressBar);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(ControlKind::Progress, bar->kind);
}

// A PC with no address but loopback: no worker starts and the dialog ends at once.
TEST_F(SearchDialog, EndsAtOnceWhenThereIsNothingToSweep) {
    // Enter leaves the test with loopback only; an empty result means it succeeded.
    ASSERT_EQ("", net.Enter());
    // An address left from an earlier search must be cleared by this one, even though nothing is
    // found.
    session.SetFoundAddress("10.0.0.1");  // from an earlier search
    Discovery discovery;
    bool endedAtInit = false;
    std::string caption;
    // Runs once the dialog is open. It records whether the dialog had already ended with OK during
    // init and what the search text reads.
    modals.Answer(D::kTemplateId, [&](FakePageView& v) {
        endedAtInit = v.EndResult() == kIdOk;
        caption = v.GetText(D::kSearchText);
    });
    EXPECT_TRUE(RunDeviceSearch(context, discovery));
    EXPECT_TRUE(endedAtInit);
    EXPECT_EQ("正在搜索数据采集器...", caption);
    EXPECT_EQ("", session.FoundAddress());
}

TEST_F(SearchDialog, EndsWithOkAtTheFirstTickAfterTheSweepAndShowsProgress) {
    // Only host 5 of the sweep network answers, so its address is the one the search must report.
    ASSERT_EQ("", net.Build(61, 7, {{5, "36:35:00:00:00:05"}}));
    DiscoveryOptions options;
    options.method = DiscoveryMethod::UdpNeighbour;
    options.timing = {1, 20, 3};
    Discovery discovery(options);

    // These start at the opposite of the values expected, so the checks fail if the answer
    // callback never runs.
    bool firstTickEnded = true;
    std::string firstProgress, lastProgress;
    int ticks = 0, progress = -1, barValue = -1, barMaximum = -1;
    std::map<int, unsigned> timers;
    modals.Answer(D::kTemplateId, [&](FakePageView& v) {
        auto& dialog = static_cast<D&>(*v.AttachedPage());
        timers = v.Timers();
        firstProgress = v.GetText(D::kProgressText);
        // One tick at once, while the sweep has only begun, must not end the dialog.
        dialog.OnTimer(D::kTimerId);  // the sweep has only begun
        firstTickEnded = v.EndResult().has_value();
        // Enter does not cut the sweep short.
        dialog.OnCommand(kIdOk, Notify::Clicked);
        EXPECT_FALSE(v.EndResult().has_value());
        // Ticks every 50 ms until the dialog ends. The cap of 200 ticks, about ten seconds, makes
        // a stuck sweep fail instead of hang.
        while (!v.EndResult() && ++ticks < 200) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            dialog.OnTimer(D::kTimerId);
        }
        progress = dialog.searchProgress;
        lastProgress = v.GetText(D::kProgressText);
        barValue = v.ProgressValue(D::kProgressBar);
        barMaximum = v.ProgressMaximum(D::kProgressBar);
    });
    EXPECT_TRUE(RunDeviceSearch(context, discovery));
    // The dialog must keep exactly one timer.
    EXPECT_EQ((std::map<int, unsigned>{{3, 1000}}), timers);
    // The sweep runs from before the dialog opens: a slow build may already
    // have probed a few addresses, never all.
    int firstCount = -1;
    // The first progress text reads "count/255". The count is parsed from it and must be below
    // 255.
    ASSERT_EQ(1, sscanf(firstProgress.c_str(), "%d/255", &firstCount)) << firstProgress;
    EXPECT_LT(firstCount, 255);
    EXPECT_FALSE(firstTickEnded);
    EXPECT_EQ(100, progress);
    EXPECT_EQ("255/255", lastProgress);
    EXPECT_EQ(255, barValue);
    EXPECT_EQ(255, barMaximum);
    EXPECT_FALSE(discovery.SweepRunning());
    EXPECT_EQ(net.Address(5), session.FoundAddress());
}

TEST_F(SearchDialog, EscapeStopsTheSweepAndCancels) {
    ASSERT_EQ("", net.Build(62, 7, {}));
    DiscoveryOptions options;
    options.method = DiscoveryMethod::UdpNeighbour;
    options.timing.pauseMs = 600000;  // the workers stay in their first pause
    Discovery discovery(options);
    // These also start at the opposite of the values expected, so a callback that never runs
    // fails.
    bool runningBefore = false, runningAfter = true;
    std::optional<int> afterTick;
    modals.Answer(D::kTemplateId, [&](FakePageView& v) {
        auto& dialog = static_cast<D&>(*v.AttachedPage());
        dialog.OnTimer(D::kTimerId);
        afterTick = v.EndResult();
        runningBefore = discovery.SweepRunning();
        // Escape must stop the sweep and kill the timer before it returns.
        EXPECT_TRUE(v.PressEscape());
        runningAfter = discovery.SweepRunning();
        EXPECT_TRUE(v.Timers().empty());
    });
    EXPECT_FALSE(RunDeviceSearch(context, discovery));
    EXPECT_FALSE(afterTick.has_value());
    EXPECT_TRUE(runningBefore);
    EXPECT_FALSE(runningAfter);
    EXPECT_EQ("", session.FoundAddress());
}

// A window closed by other means still leaves no worker behind.
TEST_F(SearchDialog, NoSweepOutlivesADialogClosedOtherwise) {
    ASSERT_EQ("", net.Build(63, 7, {}));
    DiscoveryOptions options;
    options.method = DiscoveryMethod::UdpNeighbour;
    options.timing.pauseMs = 600000;
    Discovery discovery(options);
    modals.Answer(D::kTemplateId, [](FakePageView&) {});  // left open: the runner reports Cancel
    EXPECT_FALSE(RunDeviceSearch(context, discovery));
    // By the time RunDeviceSearch returns, the sweep has been stopped, even though the dialog
    // itself never stopped it.
    EXPECT_FALSE(discovery.SweepRunning());
}

}  // namespace
}  // namespace kelvora
