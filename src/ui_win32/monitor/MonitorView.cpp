/*
 * Shows the monitor page's live chart. A child window laid over the page's frame holds the period
 * and window choices, the pause and export buttons, a legend list of series with tick boxes, the
 * chart and a read-out line. Ticking a series updates the model, which tells the sampler which
 * sources to poll. A timer compares the sampler's generation with the last one drawn and rebuilds
 * the chart layout (drawn_) only when they differ; the chart window then paints that layout off
 * screen. DrawChart serves both the screen and the PNG export, which draws into a 32-bit DIB and
 * encodes it through WIC; the view is deleted with its window at WM_NCDESTROY.
 */
#include "ui_win32/monitor/MonitorView.h"

#include <algorithm>
#include <cmath>

#include "link/TarnDataLog.h"
#include "pages/contract/ModalRunner.h"
#include "pages/monitor/MonitorPictureSize.h"
#include "pages/monitor/monitor_csv.h"
#include "platform/files.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/FileDialog.h"
#include "ui_win32/support/Text.h"
// The picture goes out through the Windows Imaging Component (created through
// COM); its class and format identifiers are defined here.
#include <objbase.h>
// after objbase.h: only the imaging component's identifiers are defined here
#include <initguid.h>
#include <wincodec.h>

namespace kelvora::win {

using namespace monitor;

namespace {

// The view's two window classes, registered once by RegisterClasses; InPage finds a view by
// looking for a child of the monitor class.
constexpr const wchar_t* kMonitorClass = L"KelvoraMonitor";
constexpr const wchar_t* kChartClass = L"KelvoraMonitorChart";
// The one timer id used by SetTimer, WM_TIMER and KillTimer for the redraw check.
constexpr UINT_PTR kRedrawTimer = 1;
// The chart looks for news this often while shown; it redraws only when the
// recording changed.
constexpr UINT kRedrawCheckMs = 500;
// Control ids that come back in WM_COMMAND and WM_NOTIFY; the labels and the read-out are created
// with id 0, as nothing they send is handled.
constexpr int kPeriodId = 1, kWindowId = 2, kPauseId = 3, kCsvId = 4, kPngId = 5, kLegendId = 6;
// Side of a series swatch in pixels at 96 DPI, scaled by font_.Px for the legend and by dp in
// DrawChart.
constexpr int kSwatch = 12;
// Identifies this view's subclass of the scroll area, so the destructor's RemoveWindowSubclass
// takes off exactly the one SetWindowSubclass added.
constexpr UINT_PTR kAreaSubclass = 0x4D4F;

COLORREF Ref(const Colour& c) { return RGB(c.red, c.green, c.blue); }
// Each channel scaled to five sixths, so 240 becomes 200; a marker's text is drawn in it, darker
// than its dashed line.
COLORREF Darker(const Colour& c) { return RGB(c.red * 5 / 6, c.green * 5 / 6, c.blue * 5 / 6); }

SIZE TextSize(HDC dc, const std::wstring& text) {
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return size;
}

// The text cut to `width` with an ellipsis.
std::wstring Elide(HDC dc, std::wstring text, int width) {
    // Returns the text whole when it fits; otherwise drops characters from the end until text plus
    // ellipsis fits, and returns an empty string when not even one character does.
    if (TextSize(dc, text).cx <= width) return text;
    while (!text.empty() && TextSize(dc, text + L"\u2026").cx > width) text.pop_back();
    return text.empty() ? text : text + L"\u2026";
}

void Text(HDC dc, int x, int y, const std::wstring& text) {
    TextOutW(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

// A copy of the font turned a quarter turn: escapement and orientation are in tenths of a degree,
// so 900 reads bottom to top. The caller owns the new font and deletes it.
HFONT Rotated(HFONT font) {
    LOGFONTW lf{};
    GetObjectW(font, sizeof lf, &lf);
    lf.lfEscapement = lf.lfOrientation = 900;
    return CreateFontIndirectW(&lf);
}

// "2026-12-13 20:41:07" in local time.
std::string LocalDateTime(int64_t ms) {
    // Keeps the first 19 characters of the ISO text, date and time to the second, and puts a space
    // at index 10 where the date meets the time.
    std::string iso = IsoTime(ms, LocalOffsetMinutes(ms)).substr(0, 19);
    iso[10] = ' ';
    return iso;
}

// The chart in `r`: the axes, the lines, the markers with their labels;
// an exported picture adds a title above and the legend below. Returns
// where the plot lies.
PlotArea DrawChart(HDC dc, RECT r, const Chart& chart, HFONT font, HFONT bold, const std::string& title, bool legend,
                   std::vector<MonitorView::DrawnLabel>* labels, int dpi = 96) {
    // dp scales a 96-DPI length to the target DPI, so dp(4) is 6 at 144 DPI; the export passes no
    // dpi and so works in plain pixels.
    const auto dp = [dpi](int v) { return MulDiv(v, dpi, 96); };  // pixels at 96 DPI
    const int swatchSide = dp(kSwatch);
    const Palette& skin = Skin();
    FillRect(dc, &r, SkinBrush(skin.base));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, skin.text);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // One body line; most vertical gaps below are measured in it.
    const int line = metrics.tmHeight;
    // A scaled 4-pixel margin on every side before anything is placed.
    InflateRect(&r, -dp(4), -dp(4));

    if (!title.empty()) {
        SelectObject(dc, bold);
        TEXTMETRICW boldMetrics{};
        GetTextMetricsW(dc, &boldMetrics);
        RECT t{r.left, r.top, r.right, r.top + boldMetrics.tmHeight};
        const std::wstring text = Wide(title);
        DrawTextW(dc, text.c_str(), -1, &t, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        // The title band takes its own height plus half a body line off the top of the room.
        r.top += boldMetrics.tmHeight + line / 2;
        SelectObject(dc, font);
    }
    // The legend of a picture: a swatch and the name of each series, in rows.
    struct Entry {
        int x, row;
        const SeriesPlot* plot;
    };
    std::vector<Entry> entries;
    int rows = 0;
    if (legend && !chart.series.empty()) {
        int x = 0;
        rows = 1;
        for (const SeriesPlot& plot : chart.series) {
            // Each entry is as wide as its swatch, a gap, its name and two lines of spacing; x is
            // its offset from r.left.
            const int width = swatchSide + dp(6) + TextSize(dc, Wide(plot.label)).cx + 2 * line;
            // A new row starts when an entry would pass the right edge, unless it is the first in
            // its row, so an overlong name still gets a row of its own.
            if (x > 0 && x + width > r.right - r.left) x = 0, ++rows;
            entries.push_back({x, rows - 1, &plot});
            x += width;
        }
        // The legend rows and half a line are taken off the bottom, so the plot ends above them;
        // the entries are drawn at r.bottom at the end.
        r.bottom -= rows * (line + dp(4)) + line / 2;
    }

    // One column per value axis: its labels and, above them, its title.
    std::vector<int> widths;
    // Each axis column is as wide as its widest label or title plus 10 pixels, and columns on one
    // side add up: two left axes of 40 and 50 need 90 pixels left of the plot.
    int leftWidth = 0, rightWidth = 0;
    for (const ValueAxis& axis : chart.axes) {
        int width = TextSize(dc, Wide(axis.title)).cx;
        for (const std::string& label : axis.labels) width = std::max<int>(width, TextSize(dc, Wide(label)).cx);
        width += dp(10);
        widths.push_back(width);
        (axis.left ? leftWidth : rightWidth) += width;
    }
    // Half a time label's width: the plot keeps at least this margin on each side, so a tick label
    // near the plot's edge still has room.
    const int halfTime = TextSize(dc, L"00:00:00").cx / 2 + dp(2);
    // Above the plot stays a line and a gap for the axis titles, below it the same for the time
    // labels.
    RECT plot{r.left + std::max(leftWidth, halfTime), r.top + line + dp(6), r.right - std::max(rightWidth, halfTime),
              r.bottom - line - dp(6)};
    PlotArea area{static_cast<double>(plot.left), static_cast<double>(plot.top), static_cast<double>(plot.right),
                  static_cast<double>(plot.bottom)};
    // With less than a scaled 20 pixels either way nothing more is drawn; the area is still
    // returned and kept by the caller.
    if (plot.right - plot.left < dp(20) || plot.bottom - plot.top < dp(20)) {
        SelectObject(dc, oldFont);
        return area;
    }
    // Rounds a chart coordinate to the nearest pixel.
    const auto px = [](double v) { return static_cast<int>(std::lround(v)); };

    // The grid: the time ticks, and the first axis's values.
    HPEN grid = CreatePen(PS_SOLID, 1, RGB(0xe4, 0xe8, 0xee));
    HGDIOBJ oldPen = SelectObject(dc, grid);
    for (const TimeTick& tick : chart.timeTicks) {
        const int x = px(area.X(chart.range, tick.ms));
        MoveToEx(dc, x, plot.top, nullptr);
        LineTo(dc, x, plot.bottom);
        const std::wstring text = Wide(tick.label);
        const int width = TextSize(dc, text).cx;
        // A time label is written only when it lies wholly inside the room; labels at the ends are
        // dropped rather than cut.
        if (x - width / 2 >= r.left && x + width / 2 <= r.right) Text(dc, x - width / 2, plot.bottom + 3, text);
    }
    // Horizontal grid lines follow the first axis only; the other axes get tick marks on their own
    // edge.
    if (!chart.axes.empty())
        for (double v : chart.axes[0].ticks) {
            const int y = px(area.Y(chart.axes[0], v));
            MoveToEx(dc, plot.left, y, nullptr);
            LineTo(dc, plot.right, y);
        }
    HPEN border = CreatePen(PS_SOLID, 1, skin.border);
    SelectObject(dc, border);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // Rectangle leaves out its right and bottom edges, hence the +1 so the border lies on
    // plot.right and plot.bottom.
    Rectangle(dc, plot.left, plot.top, plot.right + 1, plot.bottom + 1);
    SelectObject(dc, oldBrush);

    // The value axes, outwards from the plot on either side.
    int leftEdge = plot.left, rightEdge = plot.right;
    // Axes go outwards in order: the first left axis on the plot's left edge, and after each axis
    // its side's edge moves out by that axis's column width for the next.
    for (size_t i = 0; i < chart.axes.size(); ++i) {
        const ValueAxis& axis = chart.axes[i];
        const int edge = axis.left ? leftEdge : rightEdge;
        MoveToEx(dc, edge, plot.top, nullptr);
        LineTo(dc, edge, plot.bottom + 1);
        for (size_t k = 0; k < axis.ticks.size(); ++k) {
            const int y = px(area.Y(axis, axis.ticks[k]));
            MoveToEx(dc, edge, y, nullptr);
            LineTo(dc, axis.left ? edge - 4 : edge + 4, y);
            const std::wstring text = Wide(axis.labels[k]);
            const SIZE size = TextSize(dc, text);
            // Labels sit 6 pixels beyond the edge, past the 4-pixel tick mark, centred on the
            // tick's height.
            Text(dc, axis.left ? edge - 6 - size.cx : edge + 6, y - size.cy / 2, text);
        }
        const std::wstring name = Wide(axis.title);
        const int width = TextSize(dc, name).cx;
        // The axis title goes in the line above the plot, aligned to the axis's edge.
        Text(dc, axis.left ? edge - 4 - width : edge + 4, plot.top - line - 4, name);
        (axis.left ? leftEdge : rightEdge) += axis.left ? -widths[i] : widths[i];
    }
    SelectObject(dc, oldPen);
    DeleteObject(grid);
    DeleteObject(border);

    // The lines, each stretch on its own: nothing is drawn across a gap.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, plot.left + 1, plot.top + 1, plot.right, plot.bottom);
    for (const SeriesPlot& series : chart.series) {
        // A series whose axis index is out of range is skipped, having no scale to be drawn
        // against.
        if (series.axis >= chart.axes.size()) continue;
        const ValueAxis& axis = chart.axes[series.axis];
        HPEN pen = CreatePen(PS_SOLID, dp(2), Ref(series.colour));
        HBRUSH brush = CreateSolidBrush(Ref(series.colour));
        HGDIOBJ p = SelectObject(dc, pen);
        HGDIOBJ b = SelectObject(dc, brush);
        // Each PlotLine is one unbroken stretch; a stretch of one point becomes a dot, as Polyline
        // needs two points to show anything.
        for (const PlotLine& points : series.lines) {
            std::vector<POINT> at;
            for (const PlotPoint& point : points)
                at.push_back(POINT{px(area.X(chart.range, point.timeMs)), px(area.Y(axis, point.value))});
            // The dot runs from -3 to +4 because Ellipse excludes its right and bottom edges,
            // giving a 7-pixel dot centred on the point at 96 DPI.
            if (at.size() == 1)
                Ellipse(dc, at[0].x - dp(3), at[0].y - dp(3), at[0].x + dp(4), at[0].y + dp(4));
            else if (!at.empty())
                Polyline(dc, at.data(), static_cast<int>(at.size()));
        }
        SelectObject(dc, b);
        SelectObject(dc, p);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    // Sets made elsewhere: a dashed line at their time, the event's text
    // reading upwards beside it, cut to the plot's height.
    HFONT upwards = Rotated(font);
    for (const PlotMarker& m : chart.markers) {
        const int x = px(area.X(chart.range, m.timeMs));
        // Markers outside the plotted time range are skipped.
        if (x < plot.left || x > plot.right) continue;
        const Colour colour = MarkerColour(m.success);
        LOGBRUSH brush{BS_SOLID, Ref(colour), 0};
        HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_DASH | PS_ENDCAP_FLAT, dp(2), &brush, 0, nullptr);
        HGDIOBJ p = SelectObject(dc, pen);
        MoveToEx(dc, x, plot.top, nullptr);
        LineTo(dc, x, plot.bottom);
        SelectObject(dc, p);
        DeleteObject(pen);
        // The label is cut to the plot's height less 8 pixels, since it runs upwards along the
        // dashed line.
        const std::wstring text = Elide(dc, Wide(m.label), plot.bottom - plot.top - dp(8));
        const int length = TextSize(dc, text).cx;
        SelectObject(dc, upwards);
        SetTextColor(dc, Darker(colour));
        // With the rotated font the start point is the text's bottom end, so the label begins 4
        // pixels above the plot's bottom and reads upwards.
        Text(dc, x + dp(3), plot.bottom - dp(4), text);
        SelectObject(dc, font);
        SetTextColor(dc, skin.text);
        // The recorded rectangle covers the rotated text: one line wide beside the marker and as
        // tall as the cut text is long.
        if (labels)
            labels->push_back(
                {RECT{x + dp(3), plot.bottom - dp(4) - length, x + dp(3) + line, plot.bottom - dp(4)}, m.label});
    }
    DeleteObject(upwards);
    RestoreDC(dc, saved);
    SelectObject(dc, font);

    for (const Entry& e : entries) {
        // Legend rows start half a line below the shortened room, each a line plus 4 pixels below
        // the last; the swatch is centred on its line.
        const int x = r.left + e.x, y = r.bottom + line / 2 + e.row * (line + dp(4));
        RECT swatch{x, y + (line - swatchSide) / 2, x + swatchSide, y + (line - swatchSide) / 2 + swatchSide};
        HBRUSH brush = CreateSolidBrush(Ref(e.plot->colour));
        FillRect(dc, &swatch, brush);
        DeleteObject(brush);
        Text(dc, x + swatchSide + dp(6), y, Wide(e.plot->label));
    }
    // The caller's font is put back, so its DC ends as it was given.
    SelectObject(dc, oldFont);
    return area;
}

// The picture as PNG bytes, through the imaging component.
bool EncodePng(const uint8_t* bgra, int width, int height, std::string& out) {
    // When initialisation fails the steps are still tried; CoUninitialize runs only when this call
    // succeeded, which also balances the S_FALSE of a thread already initialised.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWICImagingFactory* factory = nullptr;
    IStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    IPropertyBag2* properties = nullptr;
    bool ok = false;
    // Each step breaks out on failure; whatever was acquired is released after the loop.
    do {
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(&factory))))
            break;
        // The stream allocates its own memory and frees it when released.
        if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream))) break;
        if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))) break;
        if (FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) break;
        if (FAILED(encoder->CreateNewFrame(&frame, &properties))) break;
        if (FAILED(frame->Initialize(properties))) break;
        if (FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) break;
        // 24-bit BGR is asked for; SetPixelFormat may replace it with the nearest form the encoder
        // supports.
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        if (FAILED(frame->SetPixelFormat(&format))) break;
        // The encoder says which of the forms it takes.
        const bool three = IsEqualGUID(format, GUID_WICPixelFormat24bppBGR);
        if (!three && !IsEqualGUID(format, GUID_WICPixelFormat32bppBGR) &&
            !IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA))
            break;
        // 24-bit rows are padded to four bytes: width 5 gives 15 bytes, rounded to 16; 32-bit rows
        // need no padding.
        const size_t stride = three ? (static_cast<size_t>(width) * 3 + 3) & ~size_t{3} : size_t(width) * 4;
        std::vector<BYTE> pixels(stride * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // The source is a top-down 32-bit buffer with no row padding.
                const uint8_t* from = bgra + (static_cast<size_t>(y) * width + x) * 4;
                BYTE* to = pixels.data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * (three ? 3 : 4);
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
                // GDI does not keep the fourth byte meaningful, so it is made fully opaque.
                if (!three) to[3] = 0xFF;
            }
        if (FAILED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(stride),
                                      static_cast<UINT>(pixels.size()), pixels.data())))
            break;
        if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) break;
        STATSTG stat{};
        HGLOBAL global = nullptr;
        // The stream's size from Stat, not the global block's, counts the bytes written; the block
        // can be larger.
        if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || FAILED(GetHGlobalFromStream(stream, &global))) break;
        const void* data = GlobalLock(global);
        if (!data) break;
        out.assign(static_cast<const char*>(data), static_cast<size_t>(stat.cbSize.QuadPart));
        GlobalUnlock(global);
        // An empty result counts as a failure.
        ok = !out.empty();
    } while (false);
    if (properties) properties->Release();
    if (frame) frame->Release();
    if (encoder) encoder->Release();
    if (stream) stream->Release();
    if (factory) factory->Release();
    if (SUCCEEDED(init)) CoUninitialize();
    return ok;
}

void RegisterClasses() {
    // Registered on the first call only, through a static initialised once. Both classes start
    // with DefWindowProcW; each window gets its own procedure after its userdata is set.
    static const bool registered = [] {
        WNDCLASSW c{};
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpfnWndProc = DefWindowProcW;
        c.lpszClassName = kMonitorClass;
        RegisterClassW(&c);
        c.lpszClassName = kChartClass;
        RegisterClassW(&c);
        return true;
    }();
    (void)registered;
}

}  // namespace

MonitorView::MonitorView(MonitorPage& page, Win32PageView& view, const DialogFont& font)
    : page_(page), lifetime_(page.LifetimeToken()), font_(font) {
    RegisterClasses();
    // The page's root window; Window() differs from it when the page sits in a scroll area, whose
    // size the view then follows.
    root_ = view.Root();
    scrollArea_ = view.Window() != root_ ? view.Window() : nullptr;
    // The page's designed content size, the smallest the root is made.
    least_ = view.ContentSize();
    frame_ = view.Control(MonitorPage::kFrame);
    // The frame's designed rectangle in the root's client coordinates, from which FitToPage
    // stretches it.
    GetWindowRect(frame_, &designedFrame_);
    MapWindowPoints(HWND_DESKTOP, root_, reinterpret_cast<POINT*>(&designedFrame_), 2);
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT, kMonitorClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                              10, 10, root_, nullptr, GetModuleHandleW(nullptr), nullptr);
    // Userdata is set before the procedure is swapped in, so Proc finds the view from its first
    // message; messages during creation went to DefWindowProcW.
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MonitorView::Proc));
    // Placed above the page's own controls, which it covers inside the frame.
    SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

    // Each control is a visible child of the monitor window with the view's font, sized later by
    // Place.
    const auto make = [&](const wchar_t* cls, DWORD style, int id, DWORD exStyle = 0) {
        HWND hwnd =
            CreateWindowExW(exStyle, cls, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
        return hwnd;
    };
    periodLabel_ = make(L"STATIC", SS_LEFT | SS_CENTERIMAGE, 0);
    period_ = make(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kPeriodId);
    windowLabel_ = make(L"STATIC", SS_LEFT | SS_CENTERIMAGE, 0);
    windowBox_ = make(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, kWindowId);
    pause_ = make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kPauseId);
    csv_ = make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kCsvId);
    png_ = make(L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, kPngId);
    // Report view with one column and no header; tick boxes come from LVS_EX_CHECKBOXES, whose
    // state image 1 means unticked and 2 ticked.
    legend_ = make(WC_LISTVIEWW, LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP,
                   kLegendId, WS_EX_CLIENTEDGE);
    ListView_SetExtendedListViewStyle(legend_, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = font_.Px(100);
    ListView_InsertColumn(legend_, 0, &column);
    // The swatches exist before the legend is filled, as FillLegend gives each series row an index
    // into them.
    MakeSwatches();
    chart_ = CreateWindowExW(0, kChartClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, window_, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(chart_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(chart_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MonitorView::ChartProc));
    readOut_ = make(L"STATIC", SS_LEFT | SS_ENDELLIPSIS | SS_NOPREFIX, 0);

    // A language change relabels everything; the destructor removes the listener while the page
    // still lives.
    page_.SetLanguageListener([this] { Relabel(); });
    Relabel();
    // Reads the ticks FillLegend set, so the sampler polls only the sources of ticked series from
    // the start.
    PlottedChanged();
    // The page grows with its area (a maximised window), the chart with it.
    if (scrollArea_) SetWindowSubclass(scrollArea_, AreaProc, kAreaSubclass, reinterpret_cast<DWORD_PTR>(this));
    // Fitted before the timer starts, so the first check already sees a placed chart.
    FitToPage();
    SetTimer(window_, kRedrawTimer, kRedrawCheckMs, nullptr);
}

// A swatch of each series' colour beside its name.
void MonitorView::MakeSwatches() {
    // Rebuilt at each DPI; image i has the colour of series i, matching the image index FillLegend
    // gives.
    const int side = font_.Px(kSwatch);
    HIMAGELIST previous = swatches_;
    swatches_ = ImageList_Create(side, side, ILC_COLOR32, static_cast<int>(AllSeries().size()), 0);
    HDC screen = GetDC(nullptr);
    for (size_t i = 0; i < AllSeries().size(); ++i) {
        HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, side, side};
        HBRUSH brush = CreateSolidBrush(Ref(SeriesColour(i)));
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
        ImageList_Add(swatches_, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    ListView_SetImageList(legend_, swatches_, LVSIL_SMALL);
    // The old list is destroyed only once the list view holds the new one.
    if (previous) ImageList_Destroy(previous);
}

void MonitorView::Rescale(const Win32PageView& view) {
    // Called after the page view was drawn at a new DPI: the designed size and frame are read
    // again from the rescaled page before fonts, swatches and layout follow.
    least_ = view.ContentSize();
    GetWindowRect(frame_, &designedFrame_);
    MapWindowPoints(HWND_DESKTOP, root_, reinterpret_cast<POINT*>(&designedFrame_), 2);
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
    MakeSwatches();
    FitToPage();
    Place();
    InvalidateRect(window_, nullptr, TRUE);
}

MonitorView::~MonitorView() {
    // The scroll area may outlive the view, so its subclass is taken off; the listener is cleared
    // only while the page exists.
    if (scrollArea_) RemoveWindowSubclass(scrollArea_, AreaProc, kAreaSubclass);
    if (!lifetime_.expired()) page_.SetLanguageListener(nullptr);
    if (swatches_) ImageList_Destroy(swatches_);
}

LRESULT CALLBACK MonitorView::AreaProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                       DWORD_PTR self) {
    // The page first: the area's own handler sizes its scroll bars after it.
    if (message == WM_SIZE) reinterpret_cast<MonitorView*>(self)->FitToPage();
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

void MonitorView::FitToPage() {
    RECT room{};
    if (scrollArea_) GetClientRect(scrollArea_, &room);
    // The designed size is the least; beyond it the frame takes the room.
    const int width = std::max<int>(least_.cx, room.right), height = std::max<int>(least_.cy, room.bottom);
    RECT root{};
    GetClientRect(root_, &root);
    // The root is resized only inside a scroll area and only when its size differs.
    if (scrollArea_ && (root.right != width || root.bottom != height))
        SetWindowPos(root_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT frame = designedFrame_;
    frame.right += std::max<int>(0, width - least_.cx);
    frame.bottom += std::max<int>(0, height - least_.cy);
    SetWindowPos(frame_, nullptr, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    // Inside the frame, below its caption.
    const int top = font_.LineHeight() + font_.Px(4), side = font_.Px(6);
    SetWindowPos(window_, nullptr, frame.left + side, frame.top + top,
                 std::max<int>(0, frame.right - frame.left - 2 * side),
                 std::max<int>(0, frame.bottom - frame.top - top - side), SWP_NOZORDER | SWP_NOACTIVATE);
}

MonitorView* MonitorView::InPage(HWND root) {
    // Takes the first child of the monitor class under the root and reads the view from its
    // userdata.
    HWND hwnd = FindWindowExW(root, nullptr, kMonitorClass, nullptr);
    return hwnd ? reinterpret_cast<MonitorView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)) : nullptr;
}

LRESULT CALLBACK MonitorView::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MonitorView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    // WM_NCDESTROY is the window's last message; clearing the userdata first keeps any later call
    // from reaching the deleted view.
    if (message == WM_NCDESTROY) {
        // The view ends with its window.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    return self->OnMessage(message, wParam, lParam);
}

LRESULT MonitorView::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const Palette& skin = Skin();
    switch (message) {
        // Fills the background with the skin's window colour; returning 1 tells Windows it is
        // erased.
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(window_, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, SkinBrush(skin.window));
            return 1;
        }
        case WM_CTLCOLORSTATIC: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, skin.text);
            SetBkColor(dc, skin.window);
            return reinterpret_cast<LRESULT>(SkinBrush(skin.window));
        }
        // A new size lays out the controls and rebuilds the chart, whose tick counts depend on its
        // size.
        case WM_SIZE:
            Place();
            Refresh();
            return 0;
        case WM_TIMER:
            if (wParam == kRedrawTimer) OnTimer();
            return 0;
        case WM_DESTROY:
            KillTimer(window_, kRedrawTimer);
            return 0;
        case WM_COMMAND: {
            const int id = LOWORD(wParam), code = HIWORD(wParam);
            // Notices raised while the combos or the legend are being filled are ignored.
            if (filling_) return 0;
            if (code == CBN_SELCHANGE && (id == kPeriodId || id == kWindowId)) {
                const int index = static_cast<int>(SendMessageW(reinterpret_cast<HWND>(lParam), CB_GETCURSEL, 0, 0));
                Monitor* sampler = Sampler();
                // Nothing changes without a selection or a sampler; the index picks from the same
                // choice tables the combos were filled from.
                if (index < 0 || !sampler) return 0;
                if (id == kPeriodId) {
                    // A new period changes only the sampling rate, drawn at the next generation; a
                    // new window changes the time range, so the chart is rebuilt at once.
                    sampler->SetPeriodMs(kPeriodChoicesS[index] * 1000);
                } else {
                    sampler->SetWindowMs(int64_t{kWindowChoicesMin[index]} * 60 * 1000);
                    Refresh();
                }
            } else if (code == BN_CLICKED) {
                if (id == kPauseId) SetPaused(!paused_);
                if (id == kCsvId) ExportCsvAsked();
                if (id == kPngId) ExportPngAsked();
            }
            return 0;
        }
        case WM_NOTIFY: {
            const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
            if (header.hwndFrom != legend_) break;
            if (header.code == LVN_ITEMCHANGED) {
                const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
                // Only a change of the state image, that is a tick, counts; selection and focus
                // changes are ignored.
                if (!filling_ && (change.uChanged & LVIF_STATE) &&
                    ((change.uOldState ^ change.uNewState) & LVIS_STATEIMAGEMASK))
                    PlottedChanged();
                return 0;
            }
            if (header.code == NM_CUSTOMDRAW) {
                // The sources' headings in bold.
                auto& draw = *reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
                // Asking for per-item notices first; then an item with lParam 0, a source heading,
                // gets the bold font.
                if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
                if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw.nmcd.lItemlParam == 0) {
                    SelectObject(draw.nmcd.hdc, font_.Bold());
                    return CDRF_NEWFONT;
                }
                return CDRF_DODEFAULT;
            }
            break;
        }
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK MonitorView::ChartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<MonitorView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // the whole chart is painted at once
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            // Drawn off screen, then copied: no flicker.
            HDC memory = CreateCompatibleDC(dc);
            // At least 1 by 1, as a bitmap of zero size cannot be made when the chart has no area.
            HBITMAP bitmap = CreateCompatibleBitmap(dc, std::max<LONG>(1, r.right), std::max<LONG>(1, r.bottom));
            HGDIOBJ old = SelectObject(memory, bitmap);
            self->PaintChart(memory, r);
            BitBlt(dc, 0, 0, r.right, r.bottom, memory, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            DeleteObject(bitmap);
            DeleteDC(memory);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_MOUSEMOVE: {
            // Cast through short so positions left of or above the window stay negative.
            const double x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
            // Reads from the last layout and plot area; an empty result leaves the previous
            // read-out in place.
            const std::string text = ReadOutAt(self->drawn_, self->area_, x, y);
            if (!text.empty()) self->ShowReadOut(text);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void MonitorView::PaintChart(HDC dc, RECT r) {
    // The labels are collected afresh at each paint, and the plot area is kept for the mouse
    // read-out.
    labels_.clear();
    area_ = DrawChart(dc, r, drawn_, font_.Font(), font_.Bold(), std::string(), false, &labels_, font_.Dpi());
}

void MonitorView::Place() {
    RECT client{};
    GetClientRect(window_, &client);
    const int width = client.right, height = client.bottom;
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, font_.Font());
    // The width of a control's current text in the view's font.
    const auto textWidth = [&](HWND hwnd) {
        const int length = GetWindowTextLengthW(hwnd);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(hwnd, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        return static_cast<int>(TextSize(dc, text).cx);
    };
    // A combo is as wide as its widest entry plus the drop button's width and 12 pixels.
    const auto comboWidth = [&](HWND combo) {
        int widest = 0;
        const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
            std::wstring text(static_cast<size_t>(length) + 1, L'\0');
            SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
            text.resize(static_cast<size_t>(length));
            widest = std::max<int>(widest, TextSize(dc, text).cx);
        }
        return widest + GetSystemMetrics(SM_CXVSCROLL) + font_.Px(12);
    };
    // The legend as wide as its longest name, at most two fifths of the view.
    int legendWidth = 0;
    const int rows = ListView_GetItemCount(legend_);
    for (int i = 0; i < rows; ++i) {
        wchar_t text[256] = {};
        ListView_GetItemText(legend_, i, 0, text, 256);
        legendWidth = std::max<int>(legendWidth, TextSize(dc, text).cx);
    }
    // A fixed allowance in 96-DPI units beside the longest name, plus a vertical scroll bar; in a
    // 1000-pixel view the legend is capped at 400.
    legendWidth += font_.Px(kSwatch + 16 + 24 + 8) + GetSystemMetrics(SM_CXVSCROLL);
    legendWidth = std::min(legendWidth, width * 2 / 5);

    RECT field{};
    GetWindowRect(period_, &field);
    // The top bar is as tall as a combo, or a line plus 10 pixels if that is more.
    const int bar = std::max<int>(field.bottom - field.top, font_.LineHeight() + font_.Px(10));
    const auto place = [&](HWND hwnd, int x, int y, int w, int h) {
        SetWindowPos(hwnd, nullptr, x, y, std::max(0, w), std::max(0, h), SWP_NOZORDER | SWP_NOACTIVATE);
    };
    int x = 0;
    for (HWND label : {periodLabel_, windowLabel_}) {
        HWND combo = label == periodLabel_ ? period_ : windowBox_;
        const int w = textWidth(label);
        place(label, x, 0, w, bar);
        x += w + font_.Px(4);
        const int c = comboWidth(combo);
        // A drop-down list's window height includes its opened list, hence 200 more pixels than
        // the bar.
        place(combo, x, 0, c, bar + font_.Px(200));
        x += c + font_.Px(12);
    }
    int right = width;
    // Buttons are placed from the right edge leftwards, so PNG is rightmost and Pause leftmost;
    // each is at least 60 pixels wide.
    for (HWND button : {png_, csv_, pause_}) {
        const int w = std::max(textWidth(button) + font_.Px(20), font_.Px(60));
        right -= w;
        place(button, right, 0, w, bar);
        right -= font_.Px(4);
    }
    const int line = font_.LineHeight();
    const int gap = font_.Px(4);
    // The read-out takes the bottom line; the legend on the left and the chart fill the room
    // between the bar and it.
    const int top = bar + gap, readOutTop = height - line - font_.Px(2);
    place(legend_, 0, top, legendWidth, readOutTop - gap - top);
    // The column fills the legend less a scroll bar and a small margin.
    ListView_SetColumnWidth(legend_, 0, legendWidth - GetSystemMetrics(SM_CXVSCROLL) - font_.Px(6));
    place(chart_, legendWidth + gap, top, width - legendWidth - gap, readOutTop - gap - top);
    place(readOut_, 0, readOutTop, width, line + font_.Px(2));
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
}

void MonitorView::Relabel() {
    // Nothing is done once the page is gone.
    if (lifetime_.expired()) return;
    const MonitorTexts texts = TextsOf(page_);
    // filling_ keeps the combos' refill from being taken as the user's choice.
    filling_ = true;
    SetWindowTextW(periodLabel_, Wide(page_.Label("IDC_MONITOR_PERIOD")).c_str());
    SetWindowTextW(windowLabel_, Wide(page_.Label("IDC_MONITOR_WINDOW")).c_str());
    SetWindowTextW(pause_, Wide(page_.Label(paused_ ? "IDC_MONITOR_RESUME" : "IDC_MONITOR_PAUSE")).c_str());
    SetWindowTextW(csv_, Wide(page_.Label("IDC_MONITOR_EXPORT_CSV")).c_str());
    SetWindowTextW(png_, Wide(page_.Label("IDC_MONITOR_EXPORT_PNG")).c_str());
    Monitor* sampler = Sampler();
    const auto fill = [](HWND combo, const std::vector<std::string>& entries, int selected) {
        SendMessageW(combo, CB_RESETCONTENT, 0, 0);
        for (const std::string& entry : entries)
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(entry).c_str()));
        SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    };
    // The selections follow the sampler's period and window, or the defaults without a sampler.
    fill(period_, PeriodChoiceTexts(texts), PeriodChoiceOf(sampler ? sampler->PeriodMs() : kDefaultPeriodMs));
    fill(windowBox_, WindowChoiceTexts(texts), WindowChoiceOf(sampler ? sampler->WindowMs() : kDefaultWindowMs));
    filling_ = false;
    // The legend's names, the bar's widths and the chart's texts all follow the language, so each
    // is redone.
    FillLegend();
    Place();
    // Marks the drawing stale; Refresh then records the generation it drew.
    drawnGeneration_ = ~uint64_t{0};
    Refresh();
}

void MonitorView::FillLegend() {
    // Redraw is off while the rows are replaced, and filling_ keeps each inserted row's and tick's
    // notice from running PlottedChanged.
    filling_ = true;
    SendMessageW(legend_, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(legend_);
    const auto all = AllSeries();
    int row = 0;
    for (const LegendRow& entry : model_.Legend(TextsOf(page_))) {
        std::wstring text = Wide(entry.text);
        LVITEMW item{};
        item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        item.iItem = row;
        item.pszText = text.data();
        // Image and lParam come from the series' position in AllSeries; lParam is that index plus
        // 1, so 0 marks a heading, as the custom draw and PlottedChanged rely on.
        item.iImage = entry.series ? static_cast<int>(entry.series - all.data()) : I_IMAGENONE;
        item.lParam = entry.series ? static_cast<LPARAM>(entry.series - all.data()) + 1 : 0;
        ListView_InsertItem(legend_, &item);
        // A heading has no box to tick.
        ListView_SetItemState(legend_, row, INDEXTOSTATEIMAGEMASK(entry.series ? (entry.ticked ? 2 : 1) : 0),
                              LVIS_STATEIMAGEMASK);
        ++row;
    }
    SendMessageW(legend_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(legend_, nullptr, TRUE);
    filling_ = false;
}

// Only the sources of ticked series are asked for.
void MonitorView::PlottedChanged() {
    // Copies each series row's tick into the model; bits 12 and up of the state hold the state
    // image, 2 meaning ticked.
    const int rows = ListView_GetItemCount(legend_);
    for (int i = 0; i < rows; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ListView_GetItem(legend_, &item);
        if (item.lParam > 0)
            model_.SetTicked(static_cast<size_t>(item.lParam - 1),
                             ((ListView_GetItemState(legend_, i, LVIS_STATEIMAGEMASK) >> 12) == 2));
    }
    // The sampler is given the sources the ticked series need.
    if (Monitor* sampler = Sampler()) sampler->SetSources(model_.Polled());
    drawnGeneration_ = ~uint64_t{0};
    Refresh();
}

// Sets the tick of each row whose series has this id; the list view's change notice then runs
// PlottedChanged.
void MonitorView::SetPlotted(const char* seriesId, bool plotted) {
    const auto all = AllSeries();
    const int rows = ListView_GetItemCount(legend_);
    for (int i = 0; i < rows; ++i) {
        LVITEMW item{};
        item.mask = LVIF_PARAM;
        item.iItem = i;
        ListView_GetItem(legend_, &item);
        if (item.lParam > 0 && std::string(all[static_cast<size_t>(item.lParam - 1)].id) == seriesId)
            ListView_SetItemState(legend_, i, INDEXTOSTATEIMAGEMASK(plotted ? 2 : 1), LVIS_STATEIMAGEMASK);
    }
}

void MonitorView::Refresh() {
    if (lifetime_.expired()) return;
    Monitor* sampler = Sampler();
    // Without a sampler an empty recording is laid out with the default window and period.
    const Recording rec = sampler ? sampler->Snapshot() : Recording{};
    // The generation is noted before the layout, so a change that arrives during it is drawn at
    // the next check.
    drawnGeneration_ = sampler ? sampler->Generation() : 0;
    RECT r{};
    GetClientRect(chart_, &r);
    // As many labels as there is room for.
    const int timeTicks = std::clamp<int>(static_cast<int>(r.right) / 90, 2, 12);
    const int valueTicks = std::clamp<int>(static_cast<int>(r.bottom) / 50, 3, 10);
    drawn_ = model_.Layout(rec, sampler ? sampler->WindowMs() : kDefaultWindowMs,
                           sampler ? sampler->PeriodMs() : kDefaultPeriodMs, SystemClockMs(), TextsOf(page_), timeTicks,
                           valueTicks);
    InvalidateRect(chart_, nullptr, FALSE);
    // Painted at once rather than at the next idle paint.
    UpdateWindow(chart_);
}

void MonitorView::OnTimer() {
    Monitor* sampler = Sampler();
    if (!sampler) return;
    // Minimised or closed, the monitor is not looked at: the sampler rests
    // until the window is back (the page stops it when another page is chosen).
    HWND top = GetAncestor(window_, GA_ROOT);
    // The top-level window counts as not looked at when minimised or hidden.
    const bool minimised = top && (IsIconic(top) || !IsWindowVisible(top));
    // The sampler is stopped only if running, and the flag records that this view stopped it, so
    // only a sampler it stopped is started again.
    if (minimised && sampler->Running()) {
        sampler->Stop();
        stoppedWhileMinimised_ = true;
    } else if (!minimised && stoppedWhileMinimised_) {
        stoppedWhileMinimised_ = false;
        if (IsWindowVisible(window_)) sampler->Start();
    }
    // A hidden view draws nothing and is marked stale.
    if (!IsWindowVisible(window_)) {
        drawnGeneration_ = ~uint64_t{0};  // drawn afresh when shown again
        return;
    }
    // While paused the sampler goes on recording; only the drawing waits, and resuming redraws at
    // once.
    if (!paused_ && sampler->Generation() != drawnGeneration_) Refresh();
}

void MonitorView::SetPaused(bool paused) {
    paused_ = paused;
    if (!lifetime_.expired())
        SetWindowTextW(pause_, Wide(page_.Label(paused_ ? "IDC_MONITOR_RESUME" : "IDC_MONITOR_PAUSE")).c_str());
    if (!paused_) Refresh();
}

std::string MonitorView::ReadOut() const { return readOutText_; }

void MonitorView::ShowReadOut(const std::string& text) {
    // Unchanged text is not set again, as every mouse move asks.
    if (text == readOutText_) return;
    readOutText_ = text;
    SetWindowTextW(readOut_, Wide(text).c_str());
}

bool MonitorView::ExportCsv(const std::string& path) {
    if (lifetime_.expired() || path.empty()) return false;
    Monitor* sampler = Sampler();
    // The columns come from the current recording and the plotted series.
    const std::vector<const SeriesDef*> columns =
        CsvColumns(sampler ? sampler->Snapshot() : Recording{}, model_.Plotted());
    // A temporary file beside the path, renamed over it once whole.
    return platform::WriteOutputFile(path, page_.Csv(columns)) == 0;
}

bool MonitorView::ExportPng(const std::string& path, int width, int height) {
    // Fails at once for a page that is gone, an empty path or a size that is not positive.
    if (lifetime_.expired() || path.empty() || width <= 0 || height <= 0) return false;
    Monitor* sampler = Sampler();
    const Recording rec = sampler ? sampler->Snapshot() : Recording{};
    const MonitorTexts texts = TextsOf(page_);
    // Laid out for the picture's own size with sparser labels than on screen: a picture 1400 wide
    // gets 10 time labels.
    const Chart chart = model_.Layout(rec, sampler ? sampler->WindowMs() : kDefaultWindowMs,
                                      sampler ? sampler->PeriodMs() : kDefaultPeriodMs, SystemClockMs(), texts,
                                      std::clamp(width / 140, 2, 12), std::clamp(height / 90, 3, 10));
    // The logger's line appears in the title only when the session reports a serial number.
    const std::string serial = page_.Context().session ? page_.Context().session->SerialNumber() : std::string();
    const std::string title =
        ExportTitle(page_.Label("IDC_MONITOR_PNG_TITLE"),
                    serial.empty() ? std::string() : WithArgument(page_.Label("IDC_MONITOR_LOGGER"), serial),
                    LocalDateTime(chart.range.startMs), LocalDateTime(chart.range.endMs));

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    // The screen DC only serves to make a compatible memory DC and is released at once.
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // The encoder reads the DIB's bits directly, top row first and four bytes per pixel.
    HBITMAP picture = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!picture || !bits) {
        DeleteDC(dc);
        return false;
    }
    HGDIOBJ old = SelectObject(dc, picture);
    // Type in proportion to the picture.
    const int textHeight = std::clamp(height / 56, 12, 40);
    HFONT body = DialogFont::MakeAtPixels(DialogFont::Face(), textHeight, 0, FW_NORMAL);
    HFONT bold = DialogFont::MakeAtPixels(DialogFont::Face(), textHeight * 4 / 3, 0, FW_BOLD);
    // No dpi is passed, so every size is in the picture's own pixels; title and legend are drawn.
    DrawChart(dc, RECT{0, 0, width, height}, chart, body, bold, title, true, nullptr);
    // Pending GDI drawing is finished before the bits are read.
    GdiFlush();
    std::string bytes;
    const bool encoded = EncodePng(static_cast<const uint8_t*>(bits), width, height, bytes);
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    DeleteObject(body);
    DeleteObject(bold);
    // The file is written only when encoding succeeded.
    return encoded && platform::WriteOutputFile(path, bytes) == 0;
}

void MonitorView::ExportCsvAsked() {
    // The default name takes the local time without dashes and colons, its space turned into a
    // dash: the date's digits, a dash, the time's digits.
    std::string stamp = LocalDateTime(SystemClockMs());
    stamp.erase(std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c == '-' || c == ':'; }), stamp.end());
    std::replace(stamp.begin(), stamp.end(), ' ', '-');
    const std::string path = AskForSavePath(
        window_, {page_.Label("IDC_MONITOR_EXPORT_CSV"), "kelvora-monitor-" + stamp + ".csv", "CSV", "*.csv"});
    if (path.empty()) return;
    if (!ExportCsv(path))
        page_.View().MessageBox(WithArgument(page_.Label("MSG_MONITOR_SAVE_FAILED"), path), kApplicationTitle,
                                MessageButtons::Ok, MessageIcon::Warning);
}

void MonitorView::ExportPngAsked() {
    // The picture's size first, then where it goes.
    if (!page_.Context().modals) return;
    // The size dialog starts at the last size chosen, which is kept for the next export.
    MonitorPictureSize ask(page_.Context(), pngWidth_, pngHeight_);
    if (page_.Context().modals->RunModal(ask) != kIdOk) return;
    pngWidth_ = ask.Width();
    pngHeight_ = ask.Height();
    // The same time stamp as the CSV name, for a .png file.
    std::string stamp = LocalDateTime(SystemClockMs());
    stamp.erase(std::remove_if(stamp.begin(), stamp.end(), [](char c) { return c == '-' || c == ':'; }), stamp.end());
    std::replace(stamp.begin(), stamp.end(), ' ', '-');
    const std::string path = AskForSavePath(
        window_, {page_.Label("IDC_MONITOR_EXPORT_PNG"), "kelvora-monitor-" + stamp + ".png", "PNG", "*.png"});
    if (path.empty()) return;
    // A failed export is reported in a warning naming the path.
    if (!ExportPng(path, pngWidth_, pngHeight_))
        page_.View().MessageBox(WithArgument(page_.Label("MSG_MONITOR_SAVE_FAILED"), path), kApplicationTitle,
                                MessageButtons::Ok, MessageIcon::Warning);
}

}  // namespace kelvora::win
