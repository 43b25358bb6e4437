// The commissioning record in the window: the system menu's actions, a
// snapshot read under the progress bar, and the report printed to PDF in
// both languages with text that can be read back out of the file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "record/report.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/record/RecordActions.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using record::Json;

Json Fixture() {
    std::ifstream in(std::string(RECORD_FIXTURES) + "/snapshot_fixture_v1.json");
    return Json::parse(in);
}

// The output of a command, or nothing when it cannot run.
std::optional<std::string> Output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
}

TEST(RecordReport, PrintsToPdfWithExtractableTextInBothLanguages) {
    test::App();
    if (!Output("pdftotext -v 2>&1")) GTEST_SKIP() << "pdftotext (poppler-utils, scripts/install-deps) is missing";
    test::TempDir dir;
    const std::vector<EventEntry> events{{"08:31:02", "Set IP Successfully!"}};
    struct Case {
        record::ReportLanguage language;
        const char* file;
        // In the HTML and in the PDF's text. (Some CJK glyphs of the font come
        // back from the PDF as their Kangxi radicals, so none of those here.)
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {record::ReportLanguage::kEnglish,
         "en.pdf",
         {"Commissioning report", "2406HV0000001234", "Reactive power compensation", "Read failed",
          "Set IP Successfully!"}},
        {record::ReportLanguage::kChinese, "zh.pdf", {"调试报告", "2406HV0000001234", "功率设置", "读取失败"}},
    };
    for (const Case& c : cases) {
        const std::string html = record::ReportHtml(Fixture(), events, c.language);
        const std::string path = dir.File(c.file);
        ASSERT_TRUE(RecordActions::WritePdf(QString::fromStdString(html), QString::fromStdString(path)));
        const auto info = Output("pdfinfo '" + path + "'");
        ASSERT_TRUE(info) << c.file;
        const size_t at = info->find("Pages:");
        ASSERT_NE(at, std::string::npos) << *info;
        EXPECT_GT(std::stoi(info->substr(at + 6)), 0) << c.file;
        const auto text = Output("pdftotext -enc UTF-8 '" + path + "' -");
        ASSERT_TRUE(text) << c.file;
        for (const std::string& e : c.expected) {
            EXPECT_NE(html.find(e), std::string::npos) << c.file << ": " << e;
            EXPECT_NE(text->find(e), std::string::npos) << c.file << ": " << e << "\n" << *text;
        }
    }
}

TEST(RecordReport, EscapesWhatTheLoggerReports) {
    Json s = Fixture();
    s["groups"]["identity"]["fields"]["firmware_version"]["value"] = "<script>&";
    const std::string html = record::ReportHtml(s, {}, record::ReportLanguage::kEnglish);
    EXPECT_EQ(html.find("<script>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;&amp;"), std::string::npos);
}

TEST(RecordWindow, SystemMenuOffersTheRecordAndASnapshotReadsUnderTheProgressBar) {
    QApplication& qapp = test::App();
    (void)qapp;
    test::TempDir dir;
    test::CopyProgramFiles(dir);
    AppContext app;
    app.SetProgramDirectory(dir.path());
    app.SelectLanguage("English");
    QtUiDispatcher dispatcher;
    auto session = std::make_unique<TarnDataLog>(test::FastTiming(), &dispatcher);
    sim::LoggerSimulator logger;
    QtModalRunner modals;
    PageContext context{&app, session.get(), &modals, &dispatcher, nullptr, nullptr};
    {
        MainWindow window(context);
        QStringList names;
        for (QAction* a : window.View().SystemMenu()->actions()) names << a->objectName();
        for (const char* name : {"recordSnapshot", "recordCompare", "recordRestore", "recordReport"})
            EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

        ASSERT_EQ(logger.Start(0), 0);
        session->SetIpAddress("127.0.0.1");
        session->SetPort(logger.Port());
        session->StartScanThread();
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (session->GetConnectionState() != kConnected && std::chrono::steady_clock::now() < end) {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(session->GetConnectionState(), kConnected);
        RecordActions actions(&window, context);
        const Json s = actions.TakeSnapshotWithProgress();
        EXPECT_TRUE(s["complete"].get<bool>());
        EXPECT_EQ(record::CheckSnapshot(s), std::nullopt);
        EXPECT_TRUE(s["groups"]["comm_timeout"]["ok"].get<bool>());
        const std::string html = actions.ReportHtml(s);
        EXPECT_NE(html.find("Commissioning report"), std::string::npos);
    }
    session->Shutdown();
    logger.Stop();
}

}  // namespace
}  // namespace kelvora
