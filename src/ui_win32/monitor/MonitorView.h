#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pages/monitor/MonitorPage.h"
#include "pages/monitor/monitor_view_model.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/contract/Win32PageView.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The live monitor on screen, inside the monitor page's frame: the period and
// window choices, pause, CSV and PNG export above; the series to plot (the
// legend, ticked by the user) beside the chart; a read-out of the point under
// the mouse below. The chart is drawn with GDI from the shared view model,
// through an off-screen bitmap. The page's sampler records; this view only
// draws what it recorded, and only while it is shown. The view belongs to
// its window: it ends when the window is destroyed.
class MonitorView {
public:
    MonitorView(MonitorPage& page, Win32PageView& view, const DialogFont& font);
    ~MonitorView();
    MonitorView(const MonitorView&) = delete;
    MonitorView& operator=(const MonitorView&) = delete;

    // The view of the monitor page whose root is `root` (null: none).
    static MonitorView* InPage(HWND root);

    // Works out the chart again and draws it (the view's timer does it when
    // the recording changed).
    void Refresh();
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }
    // Exports; false when the file could not be written. The picture is
    // drawn afresh at its size with a title (the logger and the time range)
    // and the legend of the plotted series.
    bool ExportCsv(const std::string& path);
    static constexpr int kPngWidth = 1600, kPngHeight = 900;
    bool ExportPng(const std::string& path, int width = kPngWidth, int height = kPngHeight);
    // Ticks or unticks a series of the legend by its id ("rt.meter").
    void SetPlotted(const char* seriesId, bool plotted);
    // The font was made again for another DPI and the page's view rescaled:
    // the monitor's own controls follow.
    void Rescale(const Win32PageView& view);

    HWND Window() const { return window_; }
    HWND ChartWindow() const { return chart_; }
    HWND Legend() const { return legend_; }
    HWND PeriodBox() const { return period_; }
    HWND WindowBox() const { return windowBox_; }
    HWND PauseButton() const { return pause_; }
    std::string ReadOut() const;
    // What is drawn now, and where (in the chart window).
    const monitor::Chart& Drawn() const { return drawn_; }
    const monitor::PlotArea& Plot() const { return area_; }
    // Where the Set markers' labels were drawn, and their texts.
    struct DrawnLabel {
        RECT rect;
        std::string text;
    };
    const std::vector<DrawnLabel>& MarkerLabels() const { return labels_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK AreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    void FitToPage();
    void MakeSwatches();
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void Place();
    void Relabel();
    void FillLegend();
    void PlottedChanged();
    void PaintChart(HDC dc, RECT r);
    void OnTimer();
    void ExportCsvAsked();
    void ExportPngAsked();
    void ShowReadOut(const std::string& text);
    monitor::Monitor* Sampler() const { return lifetime_.expired() ? nullptr : page_.Sampler(); }

    MonitorPage& page_;
    std::weak_ptr<const int> lifetime_;
    const DialogFont& font_;
    HWND root_ = nullptr;
    HWND scrollArea_ = nullptr;  // the page area that scrolls the page; null in a dialog
    SIZE least_{0, 0};           // the page's designed size
    RECT designedFrame_{};
    HWND frame_ = nullptr;
    HWND window_ = nullptr;
    HWND periodLabel_ = nullptr, period_ = nullptr, windowLabel_ = nullptr, windowBox_ = nullptr;
    HWND pause_ = nullptr, csv_ = nullptr, png_ = nullptr;
    HWND legend_ = nullptr;
    HWND chart_ = nullptr;
    HWND readOut_ = nullptr;
    HIMAGELIST swatches_ = nullptr;
    HFONT small_ = nullptr;
    monitor::MonitorViewModel model_;
    monitor::Chart drawn_;
    monitor::PlotArea area_;
    std::vector<DrawnLabel> labels_;
    std::string readOutText_;
    uint64_t drawnGeneration_ = ~uint64_t{0};
    int pngWidth_ = kPngWidth, pngHeight_ = kPngHeight;
    bool paused_ = false;
    bool filling_ = false;
    bool stoppedWhileMinimised_ = false;
};

}  // namespace kelvora::win
