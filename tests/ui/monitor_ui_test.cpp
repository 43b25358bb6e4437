// The live monitor in the window, against a simulator whose readings move:
// the chart draws them in both languages (screenshots in build/screenshots/),
// a Set made in the program shows as a marker, CSV and PNG come out, and the
// polling stops when the monitor is no longer shown.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtCharts/QChartView>
#include <QtCharts/QDateTimeAxis>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <atomic>
#include <chrono>
#include <thread>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/monitor/MonitorPage.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui/contract/QtModalRunner.h"
#include "ui/contract/QtUiDispatcher.h"
#include "ui/main/MainWindow.h"
#include "ui/monitor/MonitorView.h"
#include "ui_support.h"

namespace kelvora {
namespace {

using monitor::Monitor;
using test::PumpUntil;

struct MonitorUiTest : test::MainWindowFixture {
    std::atomic<int64_t> fakeNow{0};

    void SetUp() override {
        PrepareProgram(test::FastTiming());
        logger.SetLiveClock([] { return monitor::SystemClockMs(); });
        ASSERT_EQ(logger.Start(0), 0);
        AimAtLogger();
        OpenWindow();
        session->StartScanThread();
        ASSERT_TRUE(PumpUntil([&] { return session->GetConnectionState() == kConnected; }));
    }
    MonitorPage* Page() const {
        return dynamic_cast<MonitorPage*>(window->Presenter().PageByTemplate(MonitorPage::kTemplateId));
    }
    // A page's widgets (the chart with them) are built when first needed.
    MonitorView* View() const {
        if (MonitorPage* page = Page()) window->PageViewOf(*page);
        return window->findChild<MonitorView*>();
    }
    void ShowMonitor() { window->Presenter().Navigate(NavigationIndexOf(MonitorPage::kTemplateId)); }
    std::vector<QLineSeries*> Lines() const {
        std::vector<QLineSeries*> out;
        for (QAbstractSeries* s : View()->ChartView()->chart()->series())
            if (auto* line = qobject_cast<QLineSeries*>(s)) out.push_back(line);
        return out;
    }
    void Screenshot(const std::string& name) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const std::string path = test::ScreenshotDirectory() + "/" + name;
        EXPECT_TRUE(window->grab().save(QString::fromStdString(path))) << path;
    }
};

TEST_F(MonitorUiTest, TheChartDrawsTheMovingReadingsWithMarkersInBothLanguages) {
    ASSERT_NE(Page(), nullptr);
    ASSERT_NE(View(), nullptr);
    Monitor& sampler = *Page()->Sampler();
    EXPECT_FALSE(sampler.Running());
    // Four minutes of readings, three seconds apart, ending a minute ago:
    // each period moves the clock the monitor and the simulator share.
    fakeNow = monitor::SystemClockMs() - 5 * 60 * 1000;
    sampler.SetClock([this] { return fakeNow += 3000; });
    logger.SetLiveClock([this] { return fakeNow.load(); });
    View()->WindowBox()->setCurrentIndex(0);  // 5 min
    View()->SetPlotted("meter.21", true);     // a second unit: the power factor
    ShowMonitor();
    EXPECT_TRUE(sampler.Running());
    sampler.SetPeriodMs(5);
    ASSERT_TRUE(PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= 80; }));
    sampler.SetPeriodMs(60'000);
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    View()->Refresh();

    // Meter, inverters and load power (kW) and the total power factor; one dashed marker.
    std::vector<QLineSeries*> data, markers;
    for (QLineSeries* line : Lines()) (line->pen().style() == Qt::DashLine ? markers : data).push_back(line);
    ASSERT_EQ(data.size(), 4u);
    for (QLineSeries* line : data) {
        EXPECT_GE(line->count(), 2) << line->name().toStdString();
        EXPECT_TRUE(line->isVisible());
    }
    // The inverters' power moves with the simulator's clock.
    QLineSeries* inverters = data[1];
    EXPECT_EQ(inverters->name(),
              QString::fromStdString(app.LookupString("IDC_STATIC_LAN_SHOW_INTERVER_POWER")) + QStringLiteral(" (kW)"));
    ASSERT_EQ(markers.size(), 1u);
    EXPECT_EQ(markers[0]->at(0).x(), markers[0]->at(1).x());
    QStringList titles;
    for (QAbstractAxis* axis : View()->ChartView()->chart()->axes(Qt::Vertical))
        if (axis->isVisible()) titles << axis->titleText();
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("cos \u03c6"), QStringLiteral("kW")}));
    EXPECT_EQ(View()->ChartView()->chart()->axes(Qt::Horizontal).size(), 1);
    Screenshot("monitor-en.png");

    // CSV: every series of the sources recorded, with units; PNG: the chart.
    const QString csvPath = QString::fromStdString(dir.path() + "/monitor.csv");
    ASSERT_TRUE(View()->ExportCsv(csvPath));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 9);
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Meter Power (kW)"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Phase A Voltage (V)"))) << lines[0].toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral(",Set Active Power Successfully!")).size(), 1);
    const QString pngPath = QString::fromStdString(dir.path() + "/monitor.png");
    ASSERT_TRUE(View()->ExportPng(pngPath));
    EXPECT_FALSE(QImage(pngPath).isNull());

    // Pause holds the picture while the recording goes on.
    View()->SetPaused(true);
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("monitorPause"))->text().toStdString(),
              app.LookupString("IDC_MONITOR_RESUME"));
    View()->SetPaused(false);

    window->Presenter().SwitchLanguageByFlag("Chinese");
    QApplication::processEvents();
    EXPECT_EQ(window->findChild<QPushButton*>(QStringLiteral("monitorPause"))->text().toStdString(), "暂停");
    EXPECT_EQ(View()->Legend()->topLevelItem(1)->text(0).toStdString(), "电表");
    EXPECT_EQ(View()->PeriodBox()->itemText(2).toStdString(), "3 秒");
    Screenshot("monitor-zh.png");
}

// Hidden for five minutes: no line crosses the time the monitor did not
// sample; the Set made meanwhile is labelled on its marker; the legend's
// names are whole; the chart grows with the page; the picture comes out at
// the chosen size with its title and legend.
TEST_F(MonitorUiTest, GapsBreakLinesMarkersAreLabelledAndThePictureHasTitleAndLegend) {
    Monitor& sampler = *Page()->Sampler();
    fakeNow = monitor::SystemClockMs() - 9 * 60 * 1000;
    sampler.SetClock([this] { return fakeNow += 3000; });
    logger.SetLiveClock([this] { return fakeNow.load(); });
    View()->WindowBox()->setCurrentIndex(1);  // 15 min
    ShowMonitor();
    sampler.SetPeriodMs(5);
    ASSERT_TRUE(PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= 20; }));
    window->Presenter().Navigate(0);  // another page, for five minutes
    ASSERT_FALSE(sampler.Running());
    fakeNow += 5 * 60 * 1000;
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    ShowMonitor();
    const uint64_t before = sampler.Count(Monitor::Tick::kSampled);
    ASSERT_TRUE(PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= before + 20; }));
    sampler.SetPeriodMs(60'000);
    View()->Refresh();

    // Two lines for each series plotted, one on each side of the gap.
    const QString meter =
        QString::fromStdString(app.LookupString("IDC_STATIC_LAN_SHOW_METER")).remove(QLatin1Char(':'));
    std::vector<QLineSeries*> meterLines;
    for (QLineSeries* line : Lines())
        if (line->pen().style() != Qt::DashLine && line->name().startsWith(meter)) meterLines.push_back(line);
    ASSERT_EQ(meterLines.size(), 2u);
    EXPECT_LT(meterLines[0]->points().back().x(), meterLines[1]->points().front().x() - 4 * 60 * 1000);

    // The marker says what was set, whole on hover.
    ASSERT_EQ(View()->MarkerLabels().size(), 1u);
    QGraphicsSimpleTextItem* label = View()->MarkerLabels()[0];
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().startsWith(QStringLiteral("Set Active"))) << label->text().toStdString();
    EXPECT_TRUE(label->toolTip().endsWith(QStringLiteral("Set Active Power Successfully!")));

    // The legend shows the plotted names whole.
    QTreeWidget* legend = View()->Legend();
    const QFontMetrics metrics(legend->font());
    for (int g = 0; g < legend->topLevelItemCount(); ++g)
        for (int c = 0; c < legend->topLevelItem(g)->childCount(); ++c) {
            QTreeWidgetItem* item = legend->topLevelItem(g)->child(c);
            EXPECT_EQ(item->toolTip(0), item->text(0));
            if (item->checkState(0) == Qt::Checked) {
                EXPECT_LE(metrics.horizontalAdvance(item->text(0)) + 2 * legend->indentation() + 36,
                          legend->viewport()->width())
                    << item->text(0).toStdString();
            }
        }

    Screenshot("monitor-gap-en.png");
    // A larger window gives the page more room, and the chart takes it.
    QWidget* area = View()->parentWidget()->parentWidget()->parentWidget()->parentWidget();
    ASSERT_EQ(area->objectName(), QStringLiteral("pageArea"));
    const QSize chartBefore = View()->ChartView()->size();
    const QSize areaBefore = area->size();
    window->resize(window->size() + QSize(300, 300));
    QApplication::processEvents();
    ASSERT_GE(area->width(), areaBefore.width() + 250);
    ASSERT_GE(area->height(), areaBefore.height() + 150);
    EXPECT_GE(View()->ChartView()->width(), chartBefore.width() + (area->width() - areaBefore.width()) - 60);
    EXPECT_GE(View()->ChartView()->height(), chartBefore.height() + (area->height() - areaBefore.height()) - 40);
    window->resize(window->size() - QSize(300, 300));
    QApplication::processEvents();

    // The picture: title with the logger and the time range, a legend entry per series.
    const std::unique_ptr<QChartView> exported = View()->ExportView(QSize(1600, 900));
    QChart* chart = exported->chart();
    EXPECT_TRUE(chart->title().contains(QString::fromStdString(session->SerialNumber())))
        << chart->title().toStdString();
    EXPECT_TRUE(chart->title().contains(QStringLiteral(" \u2013 ")));
    EXPECT_TRUE(chart->legend()->isVisible());
    QStringList names;
    for (QLegendMarker* m : chart->legend()->markers())
        if (m->isVisible()) names << m->label();
    QStringList expected;
    for (const char* key :
         {"IDC_STATIC_LAN_SHOW_METER", "IDC_STATIC_LAN_SHOW_INTERVER_POWER", "IDC_STATIC_LAN_SHOW_LOAD_POWER"})
        expected << QString::fromStdString(app.LookupString(key)).remove(QLatin1Char(':')) + QStringLiteral(" (kW)");
    EXPECT_EQ(names, expected);
    for (const char* file : {"monitor-1600.png", "monitor-800.png"}) {
        const QSize size = file[8] == '1' ? QSize(1600, 900) : QSize(800, 450);
        const QString path = QString::fromStdString(test::ScreenshotDirectory() + "/" + file);
        ASSERT_TRUE(View()->ExportPng(path, size));
        EXPECT_EQ(QImage(path).size(), size);
    }
}

TEST_F(MonitorUiTest, PollingStopsWhenTheMonitorIsHiddenOrClosed) {
    Monitor& sampler = *Page()->Sampler();
    ShowMonitor();
    ASSERT_TRUE(sampler.Running());
    window->Presenter().Navigate(0);  // another page
    EXPECT_FALSE(sampler.Running());
    ShowMonitor();
    ASSERT_TRUE(sampler.Running());
    window->hide();  // minimised or closed
    QApplication::processEvents();
    EXPECT_FALSE(sampler.Running());
    window->show();
    QApplication::processEvents();
    EXPECT_TRUE(sampler.Running());
    // The window destroyed: nothing asks the logger for readings any more.
    sampler.SetPeriodMs(5);
    ASSERT_TRUE(PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= 2; }));
    window.reset();
    logger.ClearRequests();
    const auto polls = [&] {
        size_t n = 0;
        for (const auto& r : logger.Requests()) n += r.function == 0x09 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return polls() >= 3; }));
    for (const auto& r : logger.Requests()) EXPECT_EQ(r.function, 0x09);
}

}  // namespace
}  // namespace kelvora
