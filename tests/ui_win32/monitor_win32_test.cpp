// The live monitor in the native window, against a simulator whose readings
// move: two series drawn in their colours with a gap where the monitor was
// not shown, a labelled Set marker in it, the read-out under the mouse, CSV
// and PNG files, both languages, and the sampler resting while hidden
// (screenshots in build-win/screenshots/win32-monitor-*.bmp).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cwchar>
#include <fstream>
#include <iterator>

#include "app/AppContext.h"
#include "link/TarnDataLog.h"
#include "pages/main/COstrelDlg.h"
#include "pages/main/PageCatalogue.h"
#include "pages/monitor/MonitorPage.h"
#include "pages/monitor/MonitorPictureSize.h"
#include "sim/LoggerSimulator.h"
#include "support/fast_link.h"
#include "ui_win32/contract/Win32ModalRunner.h"
#include "ui_win32/contract/Win32UiDispatcher.h"
#include "ui_win32/main/MainWindow.h"
#include "ui_win32/monitor/MonitorView.h"
#include "ui_win32/support/Text.h"
#include "win32_support.h"
#include "win32_window.h"

namespace kelvora {
namespace {

using monitor::Monitor;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Pixel(const monitor::Colour& c) {
    return (static_cast<uint32_t>(c.red) << 16) | (static_cast<uint32_t>(c.green) << 8) | c.blue;
}

struct MonitorWin32Test : test::Win32WindowFixture {
    std::atomic<int64_t> fakeNow{0};

    void SetUp() override {
        Win32WindowFixture::SetUp();
        OpenWindow();
        ConnectToSimulator();
    }
    MonitorPage* Page() const {
        return dynamic_cast<MonitorPage*>(window->Presenter().PageByTemplate(MonitorPage::kTemplateId));
    }
    void ShowMonitor() {
        window->Presenter().Navigate(NavigationIndexOf(MonitorPage::kTemplateId));
        test::Pump();
    }
    win::MonitorView* View() const {
        win::Win32PageView* view = Page() ? window->PageViewOf(*Page()) : nullptr;
        return view ? win::MonitorView::InPage(view->Root()) : nullptr;
    }
    test::Capture Shot(const std::string& name) {
        const test::Capture capture = test::CaptureWindow(window->Handle());
        const std::string path = test::ScreenshotDirectory() + "/win32-" + name + ".bmp";
        EXPECT_TRUE(capture.SaveBmp(path)) << path;
        return capture;
    }
};

// Hidden for five minutes: each series' colour on both sides of the gap and
// none inside it; the Set made meanwhile is a dashed line with its text; the
// read-out names the sample under the mouse; the files come out.
TEST_F(MonitorWin32Test, TwoSeriesAcrossAGapWithALabelledMarkerAndTheExports) {
    ShowMonitor();
    ASSERT_NE(Page(), nullptr);
    win::MonitorView* view = View();
    ASSERT_NE(view, nullptr);
    Monitor& sampler = *Page()->Sampler();
    ASSERT_TRUE(sampler.Running());
    // Each period moves the clock the monitor and the simulator share.
    sampler.Stop();
    sampler.Clear();
    fakeNow = monitor::SystemClockMs() - 9 * 60 * 1000;
    sampler.SetClock([this] { return fakeNow += 3000; });
    logger.SetLiveClock([this] { return fakeNow.load(); });
    view->SetPlotted("rt.load", false);  // the meter's and the inverters' power
    sampler.SetPeriodMs(5);
    sampler.Start();
    ASSERT_TRUE(test::PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= 20; }));
    window->Presenter().Navigate(0);  // another page, for five minutes
    test::Pump();
    ASSERT_FALSE(sampler.Running());
    fakeNow += 5 * 60 * 1000;
    app.LogEvent("Set Active Power Successfully!", "设置有功功率成功!");
    ShowMonitor();
    ASSERT_TRUE(sampler.Running());
    const uint64_t before = sampler.Count(Monitor::Tick::kSampled);
    ASSERT_TRUE(test::PumpUntil([&] { return sampler.Count(Monitor::Tick::kSampled) >= before + 20; }));
    sampler.SetPeriodMs(60'000);
    view->Refresh();
    const test::Capture chart = test::CaptureWindow(view->ChartWindow());
    Shot("monitor-en");

    const monitor::Chart& drawn = view->Drawn();
    const monitor::PlotArea& area = view->Plot();
    ASSERT_EQ(drawn.series.size(), 2u);
    ASSERT_EQ(drawn.axes.size(), 1u);
    EXPECT_EQ(drawn.axes[0].title, "kW");
    const auto columnsWith = [&](uint32_t colour, double from, double to) {
        int columns = 0;
        for (int x = static_cast<int>(from); x <= static_cast<int>(to); ++x) {
            if (x < 0 || x >= chart.width) continue;
            for (int y = static_cast<int>(area.top); y < static_cast<int>(area.bottom); ++y)
                if (chart.At(x, y) == colour) {
                    ++columns;
                    break;
                }
        }
        return columns;
    };
    for (const monitor::SeriesPlot& series : drawn.series) {
        SCOPED_TRACE(series.label);
        ASSERT_EQ(series.lines.size(), 2u);
        const uint32_t colour = Pixel(series.colour);
        const double firstStart = area.X(drawn.range, series.lines[0].front().timeMs);
        const double firstEnd = area.X(drawn.range, series.lines[0].back().timeMs);
        const double secondStart = area.X(drawn.range, series.lines[1].front().timeMs);
        const double secondEnd = area.X(drawn.range, series.lines[1].back().timeMs);
        ASSERT_GT(secondStart - firstEnd, 40) << "five minutes apart";
        EXPECT_GE(columnsWith(colour, firstStart + 2, firstEnd - 2), (firstEnd - firstStart) / 2) << "before the gap";
        EXPECT_GE(columnsWith(colour, secondStart + 2, secondEnd - 2), (secondEnd - secondStart) / 2) << "after it";
        EXPECT_EQ(columnsWith(colour, firstEnd + 4, secondStart - 4), 0) << "inside the gap";
    }

    // The marker: in the gap, its text upwards beside its dashed line. (The
    // clock set when the window connected may be a marker of its own.)
    const std::string setText = "Set Active Power Successfully!";
    const auto marker = std::find_if(drawn.markers.begin(), drawn.markers.end(),
                                     [&](const monitor::PlotMarker& m) { return m.label == setText; });
    ASSERT_NE(marker, drawn.markers.end());
    const double markerX = area.X(drawn.range, marker->timeMs);
    EXPECT_GT(markerX, area.X(drawn.range, drawn.series[0].lines[0].back().timeMs));
    EXPECT_LT(markerX, area.X(drawn.range, drawn.series[0].lines[1].front().timeMs));
    EXPECT_GT(columnsWith(Pixel(monitor::MarkerColour(true)), markerX - 1, markerX + 1), 0) << "the dashed line";
    const auto& labels = view->MarkerLabels();
    const auto drawnLabel = std::find_if(labels.begin(), labels.end(),
                                         [&](const win::MonitorView::DrawnLabel& l) { return l.text == setText; });
    ASSERT_NE(drawnLabel, labels.end());
    const win::MonitorView::DrawnLabel& label = *drawnLabel;
    EXPECT_GT(label.rect.bottom - label.rect.top, 100) << "the whole text fits the plot's height";
    int ink = 0;
    for (int y = label.rect.top; y < label.rect.bottom; ++y)
        for (int x = label.rect.left; x < label.rect.right; ++x) {
            const uint32_t p = chart.At(x, y);
            const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xFF),
                      b = static_cast<int>(p & 0xFF);
            ink += (r > g + 40 && g > b && r < 240) ? 1 : 0;  // orange-brown text on white
        }
    EXPECT_GT(ink, 60) << "the label's text is drawn";

    // The read-out: the sample under the mouse.
    const monitor::SeriesPlot& inverters = drawn.series[1];
    const monitor::PlotPoint sample = inverters.lines[1][inverters.lines[1].size() / 2];
    const int x = static_cast<int>(std::lround(area.X(drawn.range, sample.timeMs)));
    const int y = static_cast<int>(std::lround(area.Y(drawn.axes[0], sample.value)));
    SendMessageW(view->ChartWindow(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    EXPECT_EQ(view->ReadOut(), monitor::ReadOutAt(drawn, area, x, y));
    EXPECT_NE(view->ReadOut().find(inverters.name + ": "), std::string::npos) << view->ReadOut();
    EXPECT_NE(view->ReadOut().find(" kW"), std::string::npos) << view->ReadOut();

    // CSV: every series of the source recorded, with units and the marker.
    const std::string csvPath = dir.path() + "/monitor.csv";
    ASSERT_TRUE(view->ExportCsv(csvPath));
    const std::string csv = ReadFile(csvPath);
    EXPECT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u);
    EXPECT_NE(csv.find("Meter Power (kW)"), std::string::npos);
    EXPECT_NE(csv.find(",Set Active Power Successfully!\r\n"), std::string::npos);
    EXPECT_NE(csv.find("Monitor stopped"), std::string::npos);
    // PNG: the signature and the size asked for, in its header.
    const std::string pngPath = dir.path() + "/monitor.png";
    ASSERT_TRUE(view->ExportPng(pngPath, 800, 450));
    const std::string png = ReadFile(pngPath);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    const auto big = [&](size_t at) {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(big(16), 800u);
    EXPECT_EQ(big(20), 450u);
    ASSERT_TRUE(view->ExportPng(test::ScreenshotDirectory() + "/win32-monitor-export.png"));
    EXPECT_FALSE(view->ExportPng(dir.path() + "/no/such/folder/monitor.png"));

    // A larger window gives the page more room, and the chart takes it.
    RECT small{}, large{};
    GetClientRect(view->ChartWindow(), &small);
    window->ToggleMaximised();
    test::Pump();
    GetClientRect(view->ChartWindow(), &large);
    if (IsZoomed(window->Handle())) {
        EXPECT_GT(large.right, small.right + 100);
        EXPECT_GT(large.bottom, small.bottom + 100);
        Shot("monitor-maximised");
        window->ToggleMaximised();
        test::Pump();
    }

    // Pause holds the picture; the texts follow the language.
    view->SetPaused(true);
    wchar_t text[64] = {};
    GetWindowTextW(view->PauseButton(), text, 64);
    EXPECT_EQ(win::Narrow(text, static_cast<int>(wcslen(text))), app.LookupString("IDC_MONITOR_RESUME"));
    view->SetPaused(false);
    window->Presenter().SwitchLanguageByFlag("Chinese");
    test::Pump();
    GetWindowTextW(view->PauseButton(), text, 64);
    EXPECT_EQ(win::Narrow(text, static_cast<int>(wcslen(text))), "暂停");
    SendMessageW(view->PeriodBox(), CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_EQ(win::Narrow(text, static_cast<int>(wcslen(text))), "3 秒");
    const auto& chinese = view->Drawn().markers;
    EXPECT_TRUE(std::any_of(chinese.begin(), chinese.end(),
                            [](const monitor::PlotMarker& m) { return m.label == "设置有功功率成功!"; }));
    Shot("monitor-zh");

    // Another page: the sampler rests.
    window->Presenter().Navigate(0);
    test::Pump();
    EXPECT_FALSE(sampler.Running());
}

// The picture's size is asked in a dialog of its own over the window; what
// is typed there is the size taken.
TEST_F(MonitorWin32Test, ThePictureSizeIsAskedInADialog) {
    bool shown = false;
    modals.SetShownHook([&](HWND dialog, win::Win32PageView& view) {
        shown = true;
        wchar_t text[16] = {};
        GetWindowTextW(view.Control(MonitorPictureSize::kWidth), text, 16);
        EXPECT_EQ(std::wstring(text), L"1600");
        SetWindowTextW(view.Control(MonitorPictureSize::kWidth), L"1200");
        SetWindowTextW(view.Control(MonitorPictureSize::kHeight), L"675");
        EXPECT_TRUE(test::CaptureWindow(dialog).SaveBmp(test::ScreenshotDirectory() + "/win32-monitor-size.bmp"));
        PostMessageW(view.Control(kIdOk), BM_CLICK, 0, 0);
    });
    MonitorPictureSize ask(context, win::MonitorView::kPngWidth, win::MonitorView::kPngHeight);
    EXPECT_EQ(modals.RunModal(ask), kIdOk);
    modals.SetShownHook(nullptr);
    EXPECT_TRUE(shown);
    EXPECT_EQ(ask.Width(), 1200);
    EXPECT_EQ(ask.Height(), 675);
}

}  // namespace
}  // namespace kelvora
