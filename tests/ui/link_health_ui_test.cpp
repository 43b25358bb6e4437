// The link health dialog of the logger panel: opened from its button, the
// counters, the communication test with its progress, and the bundle.
#include <gtest/gtest.h>
#include <zip.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/settings/CLANDialog.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/LinkHealthDialog.h"
#include "ui/main/MainWindow.h"
#include "ui_support.h"

namespace kelvora {
namespace {

// Fixture that gives each test a connected link: a temporary program directory with settings, a
// session talking to a local logger simulator, and a PageContext that the pages and dialogs share.
// Members are destroyed in reverse order of declaration, so the dispatcher outlives the session
// that was given its address.
struct LinkHealthUiTest : ::testing::Test {
    test::TempDir dir;
    AppContext app;
    QtUiDispatcher dispatcher;
    std::unique_ptr<TarnDataLog> session;
    sim::LoggerSimulator logger;
    QtModalRunner modals;
    PageContext context;

    // The order matters. Program files and settings come before the language. The context can
    // point at the session only once the session exists. The scan thread starts only after the
    // address and port are set. Start(0) is followed by Port(), so the session is aimed at
    // whatever port the simulator reports. SetUp fails unless the state reaches kConnected while
    // the event loop is pumped.
    void SetUp() override {
        test::App();
        test::CopyProgramFiles(dir);
        app.SetProgramDirectory(dir.path());
        app.PrepareSettingsFile("");
        app.SelectLanguage("English");
        LinkTiming timing = test::FastTiming();
        timing.pollPeriodMs = 3600000;  // no keep-alive: the test's queries are the only ones
        session = std::make_unique<TarnDataLog>(timing, &dispatcher);
        context = PageContext{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
        ASSERT_EQ(logger.Start(0), 0);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
        ASSERT_TRUE(test::PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
    }
    // The session is shut down before the simulator stops. The final processEvents runs any work
    // still queued on the event loop before the fixture members are destroyed.
    void TearDown() override {
        session->Shutdown();
        logger.Stop();
        QApplication::processEvents();
    }
    // Looks up a string-table key in the language currently selected, so expectations follow a
    // language switch.
    QString Text(const char* key) const { return QString::fromStdString(app.LookupString(key)); }
    // Pending events are processed first so the grab shows the latest layout. A failed save is
    // reported with its path but does not stop the test.
    void Screenshot(QWidget& w, const std::string& name) {
        QApplication::processEvents();
        const std::string path = test::ScreenshotDirectory() + "/" + name;
        EXPECT_TRUE(w.grab().save(QString::fromStdString(path))) << path;
    }
};

TEST_F(LinkHealthUiTest, LoggerPanelButtonOpensTheDialogInBothLanguages) {
    for (const char* language : {"English", "Chinese"}) {
        app.SelectLanguage(language);
        MainWindow window(context);
        window.show();
        auto* button = qobject_cast<QPushButton*>(window.View().Control(mainwin::kLinkHealth));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), Text("IDC_LINK_HEALTH"));
        QString opened;
        // The button opens a modal dialog, so click() returns only after the dialog closes. This
        // zero-delay timer is queued beforehand and fires inside the dialog's own event loop,
        // where it records the title, saves the screenshot and rejects the dialog. If no
        // LinkHealthDialog is the active modal widget, opened stays empty and the comparison below
        // fails.
        QTimer::singleShot(0, [&] {
            if (auto* dialog = qobject_cast<LinkHealthDialog*>(QApplication::activeModalWidget())) {
                opened = dialog->windowTitle();
                Screenshot(*dialog, std::string("link-health-") + (language[0] == 'E' ? "en" : "zh") + ".png");
                dialog->reject();
            }
        });
        button->click();
        EXPECT_EQ(opened, Text("IDC_LINK_HEALTH_TITLE"));
    }
    // After the loop the language is still Chinese, so this pins the translated title text itself.
    EXPECT_EQ(Text("IDC_LINK_HEALTH_TITLE"), QStringLiteral("链路状况"));
}

TEST_F(LinkHealthUiTest, TestShowsProgressFiguresAndCounters) {
    // The injected fault makes one of the five queries come back refused; the result still counts
    // it as answered, not lost.
    logger.InjectFault(9, sim::Fault::Refuse(1));
    LinkHealthDialog dialog(context, {});
    dialog.show();
    // Five queries with no spacing keep the run short, and the progress bar's maximum follows the
    // count.
    dialog.CountBox()->setValue(5);
    dialog.SpacingBox()->setValue(0);
    dialog.StartButton()->click();
    ASSERT_TRUE(test::PumpUntil([&] { return !dialog.TestRunning() && !dialog.TestResult()->text().isEmpty(); }));
    EXPECT_EQ(dialog.Progress()->maximum(), 5);
    EXPECT_EQ(dialog.Progress()->value(), 5);
    EXPECT_TRUE(dialog.TestResult()->text().startsWith(QStringLiteral("5 of 5 answered (1 refused), 0 lost (0.0 %)")))
        << dialog.TestResult()->text().toStdString();
    // Counters are indexed from kAnswersFirst by LinkOutcome value, so the refused counter sits at
    // kAnswersFirst plus the number of kRefused.
    EXPECT_EQ(dialog.CounterValue(LinkHealthDialog::kAnswersFirst + static_cast<int>(LinkOutcome::kRefused))->text(),
              QStringLiteral("1"));
    EXPECT_TRUE(dialog.StartButton()->isEnabled());
    // The finished run also logs a summary to the event list, in both languages.
    ASSERT_FALSE(app.englishEvents().empty());
    EXPECT_EQ(app.englishEvents().back().text, "Communication test: 5 of 5 answered, 0 lost (0.0%)!");
    EXPECT_EQ(app.chineseEvents().back().text, "通讯测试：5次中5次应答，丢失0次(0.0%)!");
}

TEST_F(LinkHealthUiTest, BundleIsWrittenAndLogged) {
    LinkHealthDialog dialog(context, [] { return std::optional<std::string>(R"({"record":1})"); });
    const std::string path = dir.File("bundle.zip");
    // SaveBundleTo returns an empty string on success and error text otherwise. Each outcome is
    // also logged as an event.
    EXPECT_EQ(dialog.SaveBundleTo(path), "");
    EXPECT_TRUE(test::FileExists(path));
    EXPECT_EQ(app.englishEvents().back().text, "Support bundle saved!");
    // A path under a directory that does not exist must fail, and the failure is logged in both
    // languages.
    EXPECT_NE(dialog.SaveBundleTo(dir.File("missing/bundle.zip")), "");
    EXPECT_EQ(app.chineseEvents().back().text, "支持信息包保存失败!");
}

// One file of a zip, or nothing.
std::optional<std::string> ZipEntry(const std::string& zipPath, const char* name) {
    // Opens the archive read-only with libzip, sizes a buffer from the entry's stat, and keeps the
    // content only if the whole entry was read. An archive that cannot be opened, an absent entry
    // or a short read all give nullopt. Once the archive is open, the entry and the archive are
    // closed on every path.
    int error = 0;
    zip_t* z = zip_open(zipPath.c_str(), ZIP_RDONLY, &error);
    if (!z) return std::nullopt;
    std::optional<std::string> out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            std::string content(st.size, '\0');
            if (zip_fread(f, content.data(), st.size) == static_cast<zip_int64_t>(st.size)) out = content;
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

// The reconnect rule empties the event list once the logger is back; a
// support bundle saved afterwards still holds what happened before, in both
// languages, with the day and the time of each event.
TEST_F(LinkHealthUiTest, ABundleAfterAReconnectHoldsTheEventsFromBeforeIt) {
    MainWindow window(context);
    window.show();
    Page* lan = window.Presenter().PageByTemplate(CLANDialog::kTemplateId);
    ASSERT_NE(lan, nullptr);
    // An event from before the outage: the reconnect later clears it from the list, but the bundle
    // must still hold it.
    app.LogEvent("Set CT Successfully!", "设置CT成功!");

    // The logger goes away; the connection thread tries again and again.
    const uint16_t port = static_cast<uint16_t>(session->Port());
    logger.Stop();
    // Besides stopping the simulator, the test resets the connection so the session notices the
    // loss. Waiting for a second attempt makes sure retries are under way before the LAN page's
    // watch ticks.
    session->ResetConnection();
    ASSERT_TRUE(
        test::PumpUntil([&] { return session->GetConnectionState() != kConnected && session->ConnectAttempt() >= 2; }));
    // The watch is ticked by hand rather than by its timer, so the advice is logged at a known
    // point.
    lan->OnTimer(CLANDialog::kPollTimer);
    // The advice about the PC's address.
    ASSERT_FALSE(app.englishEvents().empty());
    const std::string advice = app.englishEvents().back().text;
    const std::string adviceZh = app.chineseEvents().back().text;
    // Fails if the watch logged nothing, since then the earlier event would still be last.
    ASSERT_NE(advice, "Set CT Successfully!");

    // Back: the watch's tick empties the list.
    ASSERT_EQ(logger.Start(port), 0);
    ASSERT_TRUE(test::PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
    lan->OnTimer(CLANDialog::kPollTimer);
    ASSERT_TRUE(test::PumpUntil([&] {
        for (const EventEntry& e : app.englishEvents())
            if (e.text == "Set CT Successfully!") return false;
        return true;
    }));

    const std::string path = dir.File("bundle.zip");
    // A temporary dialog with no record callback is enough to write the bundle.
    ASSERT_EQ(LinkHealthDialog(context, {}).SaveBundleTo(path), "");
    const auto english = ZipEntry(path, "events-english.txt");
    const auto chinese = ZipEntry(path, "events-chinese.txt");
    ASSERT_TRUE(english && chinese);
    for (const std::string& text : {std::string("Set CT Successfully!"), advice})
        EXPECT_NE(english->find(text), std::string::npos) << text << "\n" << *english;
    // Logged once the file is written: not in it.
    EXPECT_EQ(english->find("Support bundle saved!"), std::string::npos);
    EXPECT_NE(chinese->find("设置CT成功!"), std::string::npos) << *chinese;
    EXPECT_NE(chinese->find(adviceZh), std::string::npos) << *chinese;
    // Each line starts with the day and the time: "2026-12-14 09:05:07  ...".
    ASSERT_GE(english->size(), 21u);
    EXPECT_EQ((*english)[4], '-');
    EXPECT_EQ((*english)[10], ' ');
    EXPECT_EQ((*english)[13], ':');
}

}  // namespace
}  // namespace kelvora
