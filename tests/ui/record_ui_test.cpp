// The commissioning record in the window: the system menu's actions, a
// snapshot read under the progress bar, and the report printed to PDF in
// both languages with text that can be read back out of the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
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

// One word of `pdftotext -bbox`, in points from the page's top left.
struct Word {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

struct Page {
    double width = 0, height = 0;
    std::vector<Word> words;
};

double Attr(const std::string& tag, const std::string& name) {
    const size_t at = tag.find(" " + name + "=\"");
    return at == std::string::npos ? -1 : std::stod(tag.substr(at + name.size() + 3));
}

// The first page's words as pdftotext finds them.
std::optional<Page> FirstPage(const std::string& pdf) {
    const auto out = Output("pdftotext -bbox -enc UTF-8 -f 1 -l 1 '" + pdf + "' -");
    if (!out) return std::nullopt;
    Page page;
    const size_t p = out->find("<page ");
    if (p == std::string::npos) return std::nullopt;
    const std::string pageTag = out->substr(p, out->find('>', p) - p);
    page.width = Attr(pageTag, "width");
    page.height = Attr(pageTag, "height");
    for (size_t at = out->find("<word ", p); at != std::string::npos; at = out->find("<word ", at + 1)) {
        const size_t close = out->find('>', at);
        const std::string tag = out->substr(at, close - at);
        const size_t end = out->find("</word>", close);
        page.words.push_back({Attr(tag, "xMin"), Attr(tag, "yMin"), Attr(tag, "xMax"), Attr(tag, "yMax"),
                              out->substr(close + 1, end - close - 1)});
    }
    return page;
}

// A full snapshot of the simulator, with one group that could not be read.
Json SimulatorSnapshot() {
    test::SimSession link;
    link.sim.SetSerial("2406HV0000001234");
    EXPECT_TRUE(link.Connect());
    Json s = record::TakeSnapshot(*link.session, {{3}, {}});
    s["groups"]["meter_wiring"] = Json{{"ok", false}, {"error", "no valid answer to the meter wiring query"}};
    return s;
}

// The hand-over document in both languages, as the window prints it: left in
// build/screenshots/ (report-en.pdf, report-zh.pdf and a picture of each
// first page) and read back out of the PDF.
TEST(RecordReport, PrintsAnA4HandOverDocumentInBothLanguages) {
    test::App();
    if (!Output("pdftotext -v 2>&1") || !Output("pdftoppm -v 2>&1"))
        GTEST_SKIP() << "pdftotext and pdftoppm (poppler-utils, scripts/install-deps) are missing";
    const Json snapshot = SimulatorSnapshot();
    const record::ReportCover cover{"Riverside Solar", "Mill Lane 4, Riverton", "Ada Owner",
                                    "Ivo Installer",   "Sunwork Ltd",           "2026-12-14"};
    // The events of the session, some of them cleared from the list since.
    EventLog log([] { return platform::LocalTime{2026, 12, 14, 9, 5, 7, 0, 1}; });
    log.LogEvent("DataLogger connection lost (poll), reconnecting...", "DataLogger连接断开(轮询)，正在重连...");
    log.Clear();
    for (int i = 0; i < 60; ++i) log.LogEvent("Set CT Successfully!", "设置CT成功!");
    struct Case {
        record::ReportLanguage language;
        const char* name;
        // In the PDF's text. (Some CJK glyphs of the font come back from the
        // PDF as their Kangxi radicals, so none of those here.)
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {record::ReportLanguage::kEnglish,
         "report-en",
         {"Commissioning report", "Riverside Solar", "Mill Lane 4, Riverton", "Ada Owner", "Ivo Installer",
          "Sunwork Ltd", "2406HV0000001234", "High-voltage export limit", "CT ratio", "60 s", "kW",
          "Could not be read from the logger", "Signature", "Plant owner", "Page 1 of",
          "DataLogger connection lost (poll), reconnecting...", "Set CT Successfully!"}},
        {record::ReportLanguage::kChinese,
         "report-zh",
         {"调试报告", "Riverside Solar", "Ada Owner", "Sunwork Ltd", "2406HV0000001234", "防逆流控制", "60 s", "签名",
          "电站业主", "恢复时不会写回", "本次会话的事件记录", "设置CT成功!", "第 1 "}},
    };
    const std::string dir = test::ScreenshotDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".pdf";
        const std::string html = record::ReportHtml(snapshot, cover, log.Journal(), c.language);
        ASSERT_TRUE(RecordActions::WritePdf(
            QString::fromStdString(html), QString::fromStdString(path),
            [&](int page, int pages) {
                return QString::fromStdString(record::ReportFooter(snapshot, c.language, page, pages));
            },
            QString::fromStdString(record::ReportTitle(snapshot, c.language))));
        const auto info = Output("pdfinfo '" + path + "'");
        ASSERT_TRUE(info);
        EXPECT_NE(info->find("pts (A4)"), std::string::npos) << *info;
        const auto text = Output("pdftotext -enc UTF-8 '" + path + "' -");
        ASSERT_TRUE(text);
        for (const std::string& e : c.expected) EXPECT_NE(text->find(e), std::string::npos) << e << "\n" << *text;
        // Every page's footer names the logger and the page.
        const size_t pagesAt = info->find("Pages:");
        ASSERT_NE(pagesAt, std::string::npos);
        const int pages = std::stoi(info->substr(pagesAt + 6));
        EXPECT_GE(pages, 3);
        const std::string last = c.language == record::ReportLanguage::kEnglish
                                     ? "Page " + std::to_string(pages) + " of " + std::to_string(pages)
                                     : "第 " + std::to_string(pages) + " ";
        EXPECT_NE(text->find(last), std::string::npos);

        const auto page = FirstPage(path);
        ASSERT_TRUE(page);
        ASSERT_GT(page->words.size(), 40u);
        // The text is readable: no word smaller than 8 pt.
        double left = page->width, right = 0;
        for (const Word& w : page->words) {
            EXPECT_GE(w.yMax - w.yMin, 8.0) << w.text;
            // The footer aside, the words span most of the page's width.
            if (w.yMin > page->height - 60) continue;
            left = std::min(left, w.xMin);
            right = std::max(right, w.xMax);
        }
        EXPECT_GT(right - left, page->width * 0.7) << left << " to " << right;
        // Nothing is drawn over anything else (a heading over a table, say).
        for (size_t i = 0; i < page->words.size(); ++i)
            for (size_t j = i + 1; j < page->words.size(); ++j) {
                const Word& a = page->words[i];
                const Word& b = page->words[j];
                const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                EXPECT_FALSE(w > 1 && h > 2) << a.text << " overlaps " << b.text;
            }
        // A picture of the first page for the README.
        EXPECT_TRUE(Output("pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + path + "' '" + dir + "/" + c.name + "'"));
        EXPECT_TRUE(test::FileExists(dir + "/" + c.name + ".png"));
    }
}

// A symbolic link planted at the chosen name is replaced, not written through.
TEST(RecordReport, WritesNoFileThroughALink) {
    test::App();
    test::TempDir dir;
    const std::string victim = dir.File("victim.txt");
    { std::ofstream(victim) << "keep"; }
    const std::string path = dir.File("report.pdf");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_TRUE(RecordActions::WritePdf(QStringLiteral("<p>x</p>"), QString::fromStdString(path)));
    std::ifstream in(victim);
    std::string kept;
    std::getline(in, kept);
    EXPECT_EQ(kept, "keep");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).isFile());
    EXPECT_FALSE(QFileInfo(QString::fromStdString(path)).isSymLink());
}

TEST(RecordReport, EscapesWhatTheLoggerReports) {
    Json s = Fixture();
    s["groups"]["identity"]["fields"]["firmware_version"]["value"] = "<script>&";
    const std::string html = record::ReportHtml(s, {}, {}, record::ReportLanguage::kEnglish);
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
        const std::string html = actions.ReportHtml(s, {});
        EXPECT_NE(html.find("Commissioning report"), std::string::npos);

        // Compare: the differing rows first, marked in words and in colour.
        Json other = s;
        other["groups"]["export_control"]["fields"]["ct_ratio"]["value"] = 150;
        other["groups"]["comm_timeout"]["fields"]["seconds"]["value"] = 90;
        QDialog* compare = actions.OpenCompare(s, other, QStringLiteral("Logger"));
        compare->show();
        auto* table = compare->findChild<QTableWidget*>(QStringLiteral("recordTable"));
        ASSERT_NE(table, nullptr);
        const std::vector<std::vector<std::string>> changes = {
            {"≠ differs", "Export limitation", "CT ratio", "150"},
            {"≠ differs", "Export control communication timeout", "Timeout", "90 s"},
        };
        ASSERT_EQ(table->rowCount(), static_cast<int>(changes.size()));
        for (int r = 0; r < table->rowCount(); ++r) {
            EXPECT_EQ(table->item(r, 0)->text().toStdString(), changes[r][0]);
            EXPECT_EQ(table->item(r, 1)->text().toStdString(), changes[r][1]);
            EXPECT_EQ(table->item(r, 2)->text().toStdString(), changes[r][2]);
            EXPECT_EQ(table->item(r, 4)->text().toStdString(), changes[r][3]);
            EXPECT_NE(table->item(r, 3)->background().color(), table->palette().color(QPalette::Base));
        }
        compare->findChild<QCheckBox*>(QStringLiteral("compareAll"))->setChecked(true);
        ASSERT_GT(table->rowCount(), 20);
        EXPECT_EQ(table->item(0, 0)->text().toStdString(), "≠ differs");
        EXPECT_EQ(table->item(2, 0)->text().toStdString(), "= same");
        EXPECT_EQ(table->item(2, 3)->background().style(), Qt::NoBrush);
        // The mark, group and setting show whole; the values share the rest
        // (the other side stays in view) and are whole in their tooltips;
        // every column can be resized.
        QApplication::processEvents();
        for (int c = 0; c < table->columnCount(); ++c) {
            int widest = 0;
            for (int r = 0; r < table->rowCount(); ++r) {
                widest = std::max(widest,
                                  QFontMetrics(table->item(r, c)->font()).horizontalAdvance(table->item(r, c)->text()));
                EXPECT_EQ(table->item(r, c)->toolTip(), table->item(r, c)->text());
            }
            if (c < 3) {
                EXPECT_GE(table->columnWidth(c), widest) << c;
            }
            EXPECT_EQ(table->horizontalHeader()->sectionResizeMode(c), QHeaderView::Interactive) << c;
        }
        EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
        EXPECT_LT(table->columnViewportPosition(4), table->viewport()->width() - 80);
        QPixmap shot = compare->grab();
        EXPECT_TRUE(shot.save(QString::fromStdString(test::ScreenshotDirectory() + "/compare-en.png")));
        compare->close();
    }
    session->Shutdown();
    logger.Stop();
}

}  // namespace
}  // namespace kelvora
