/*
 * Hosts the program's main dialog in a borderless popup window that draws its own caption, icon
 * and minimise, maximise and close buttons, and handles their clicks itself. The page presenter
 * and its view fill the child page window below the caption. Each hosted page gets a scroll area,
 * either in the page area or under a tab control of its parent page. The rectangle of every child
 * present at construction is recorded, and PlaceForSize derives all positions from those records
 * when the window grows; ApplyDpi swaps fonts, rescales and records them again. Exec runs the
 * message loop until the view ends the dialog.
 */
#include "ui_win32/main/MainWindow.h"

#include <algorithm>

#include "pages/monitor/MonitorPage.h"
#include "ui_win32/contract/ControlBuilder.h"
#include "ui_win32/health/LinkHealthDialog.h"
#include "ui_win32/images/Images.h"
#include "ui_win32/monitor/MonitorView.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Text.h"

namespace kelvora::win {

namespace {

// Window class names; the scroll class is registered once by RegisterClasses and used for the
// outer window of each hosted page.
constexpr const wchar_t* kMainClass = L"KelvoraMain";
constexpr const wchar_t* kScrollClass = L"KelvoraScroll";
constexpr int kButtonWidth = 34;  // at 96 DPI, as every size here

// The monitor's DPI changed (per-monitor awareness): the new DPI in the
// high word, the rectangle the system suggests in lParam.
constexpr UINT kWmDpiChanged = 0x02E0;

int Width(const RECT& r) { return r.right - r.left; }

// The page area: the client rectangle less 150 pixels (at 96 DPI) on the
// left and at the bottom and 10 at the top, 610 wide; the window around it
// is placed in dialog units, and the area scales as they do.
RECT PageRectFor(const DialogFont& font, SIZE client) {
    return RECT{font.WithUnitsX(150), font.WithUnitsY(10), font.WithUnitsX(150 + 610),
                client.cy - font.WithUnitsY(150) + 1};
}

// Multiplies each edge by to/from with MulDiv's rounding; going from 96 to 144 DPI, a left edge of
// 100 becomes 150.
RECT ScaleRect(const RECT& r, int to, int from) {
    return RECT{MulDiv(r.left, to, from), MulDiv(r.top, to, from), MulDiv(r.right, to, from),
                MulDiv(r.bottom, to, from)};
}
int Height(const RECT& r) { return r.bottom - r.top; }

// The logger panel's Link... button opens the link health dialog: a click
// the presenter leaves to the window, caught before the page view's subclass.
constexpr UINT_PTR kLinkHealthHook = 0x4C48;

// The reference data is the MainWindow. Only a button click with the link health id is consumed;
// every other message passes on to the next subclass and then to the page window's procedure.
LRESULT CALLBACK LinkHealthHook(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR window) {
    if (message == WM_COMMAND && LOWORD(wParam) == mainwin::kLinkHealth && HIWORD(wParam) == BN_CLICKED) {
        reinterpret_cast<MainWindow*>(window)->OpenLinkHealth();
        return 0;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
}

// A child's window rectangle mapped from screen into its parent's client coordinates, as
// SetWindowPos expects; both corners are mapped, hence the count of two points.
RECT RectInParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// --- the scroll area of a hosted page: pages larger than the area scroll
// rather than being cut off.

void UpdateScroll(HWND area) {
    // The page root is the area's first child; with none, there is nothing to scroll.
    HWND root = GetWindow(area, GW_CHILD);
    if (!root) return;
    RECT client{}, page{};
    GetClientRect(area, &client);
    GetWindowRect(root, &page);
    // Each bar's range is the root's full width or height and its page is the visible client size,
    // so a bar only matters when the root is larger than the area. A root 800 high in an area 500
    // high gives the range 0 to 799 and a page of 500.
    for (int bar : {SB_HORZ, SB_VERT}) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE;
        info.nMin = 0;
        info.nMax = (bar == SB_HORZ ? Width(page) : Height(page)) - 1;
        info.nPage = static_cast<UINT>(bar == SB_HORZ ? Width(client) : Height(client));
        SetScrollInfo(area, bar, &info, TRUE);
    }
    // The positions are read back after the range is set, since the system clamps them to the new
    // range. The root is then offset by them, which is how the content scrolls.
    const int x = GetScrollPos(area, SB_HORZ), y = GetScrollPos(area, SB_VERT);
    SetWindowPos(root, nullptr, -x, -y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Computes a bar's new position from a scroll code. Lines move 20 pixels, pages move by the
// visible size, and the thumb goes to where it is dragged. Any other code (the wheel passes -1)
// moves by `amount`.
void Scroll(HWND area, int bar, int code, int amount) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(area, bar, &info);
    int pos = info.nPos;
    switch (code) {
        case SB_LINEUP:
            pos -= 20;
            break;
        case SB_LINEDOWN:
            pos += 20;
            break;
        case SB_PAGEUP:
            pos -= static_cast<int>(info.nPage);
            break;
        case SB_PAGEDOWN:
            pos += static_cast<int>(info.nPage);
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            pos = info.nTrackPos;
            break;
        default:
            pos += amount;
            break;
    }
    info.fMask = SIF_POS;
    // The largest position leaves the last page in view: with the range 0 to 799 and a page of 500
    // it is 300. When the page exceeds the range, the position stays at the minimum.
    info.nPos = std::clamp(pos, info.nMin, std::max(info.nMin, info.nMax - static_cast<int>(info.nPage) + 1));
    SetScrollInfo(area, bar, &info, TRUE);
    UpdateScroll(area);
}

LRESULT CALLBACK ScrollProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // The area's background in the skin's window colour, so any part the root does not cover
        // matches the pages.
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, SkinBrush(Skin().window));
            return 1;
        }
        case WM_SIZE:
        // A new area size or a resize notice from the content recomputes the bars for the root's
        // current size.
        case kContentResized:
            UpdateScroll(hwnd);
            return 0;
        case WM_VSCROLL:
            Scroll(hwnd, SB_VERT, LOWORD(wParam), 0);
            return 0;
        case WM_HSCROLL:
            Scroll(hwnd, SB_HORZ, LOWORD(wParam), 0);
            return 0;
        case WM_MOUSEWHEEL:
            // A wheel notch of 120 gives an amount of -40, so rolling forward moves 40 pixels
            // towards the top. -1 is no scroll code, so it falls to the default case.
            Scroll(hwnd, SB_VERT, -1, -GET_WHEEL_DELTA_WPARAM(wParam) / 3);
            return 0;
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The page class, the control classes and the scroll class are registered once per process, on the
// first call, through a function-local static.
void RegisterClasses() {
    static const bool registered = [] {
        RegisterPageClass();
        RegisterControlClasses();
        WNDCLASSW c{};
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = DefWindowProcW;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kScrollClass;
        c.lpfnWndProc = ScrollProc;
        RegisterClassW(&c);
        return true;
    }();
    (void)registered;
}

// Draws a caption button's symbol centred in its rectangle in the caption text colour. Button 1 is
// a low bar, and button 2 is one square or, when maximised, two offset squares. Button 3 is a
// cross; other numbers draw nothing.
void Glyph(HDC dc, int button, const RECT& r, bool maximised, const DialogFont& font) {
    const auto u = [&](int v) { return font.Px(v); };
    // Lines as thick as the rest of the window's: one pixel at 96 DPI.
    const int thickness = std::max(1, u(1));
    HPEN pen = CreatePen(PS_SOLID, thickness, Skin().captionText);
    HGDIOBJ old = SelectObject(dc, pen);
    // A hollow brush, so Rectangle draws only outlines over the hover fill.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    switch (button) {
        case 1:
            MoveToEx(dc, cx - u(5), cy + u(3), nullptr);
            LineTo(dc, cx + u(6), cy + u(3));
            break;
        case 2:
            if (maximised) {
                Rectangle(dc, cx - u(3), cy - u(5), cx + u(6), cy + u(3));
                Rectangle(dc, cx - u(6), cy - u(2), cx + u(3), cy + u(6));
            } else {
                Rectangle(dc, cx - u(5), cy - u(5), cx + u(6), cy + u(6));
            }
            break;
        case 3:
            // Each diagonal is drawn twice, one pixel apart, which makes the cross heavier than
            // the other glyphs.
            for (int k = 0; k < 2; ++k) {
                MoveToEx(dc, cx - u(5) + k, cy - u(5), nullptr);
                LineTo(dc, cx + u(6) + k, cy + u(6));
                MoveToEx(dc, cx + u(5) + k, cy - u(5), nullptr);
                LineTo(dc, cx - u(6) + k, cy + u(6));
            }
            break;
        default:
            break;
    }
    // The previous objects go back before the pen is deleted, since a pen still selected into a DC
    // must not be deleted.
    SelectObject(dc, oldBrush);
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

// font_ is built from the given font's DPI alone, so the window has its own font that ApplyDpi can
// change.
MainWindow::MainWindow(PageContext& context, const DialogFont& font) : context_(context), font_(font.Dpi()) {
    RegisterClasses();
    static const bool registered = [] {
        WNDCLASSW c{};
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = Proc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        c.lpszClassName = kMainClass;
        return RegisterClassW(&c) != 0;
    }();
    (void)registered;
    // The context's host is set before any presenter exists, and the destructor clears it only
    // while it still points at this window.
    context_.host = this;

    // Created at a placeholder 100 by 100, with the real size set below. Proc reads the object
    // from the user data set next, so messages sent during creation get default handling.
    window_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, kMainClass, L"",
                              WS_POPUP | WS_CLIPCHILDREN | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, 0, 100, 100,
                              nullptr, nullptr, GetModuleHandleW(nullptr), this);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    MakeIcons();

    // The designed client size comes from the dialog units at the current font. The page window
    // sits one pixel inside the border, just below the caption.
    designedClient_ = {font_.X(mainwin::kWidthDlu), font_.Y(mainwin::kHeightDlu)};
    client_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 1,
                              1 + CaptionHeight(), designedClient_.cx, designedClient_.cy, window_, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    pageRect_ = PageRectFor(font_, designedClient_);

    presenter_ = std::make_unique<COstrelDlg>(context_);
    view_ = std::make_unique<Win32PageView>(*presenter_, window_, client_, font_);
    // System commands the view does not handle come back to DefaultSysCommand. A title change
    // repaints only the caption strip, which is 16000 pixels wide to cover any window.
    view_->SetSysCommandFallback([this](int command) { DefaultSysCommand(command); });
    view_->SetTitleHandler([this](const std::string&) {
        RECT caption{0, 0, 16000, CaptionHeight() + 1};
        InvalidateRect(window_, &caption, FALSE);
    });

    // The window is the designed client plus a one-pixel border on each side and the caption. It
    // is centred in the work area, but never placed above or left of it when it is larger.
    const int width = designedClient_.cx + 2, height = designedClient_.cy + CaptionHeight() + 2;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(window_, nullptr, work.left + std::max<int>(0, (Width(work) - width) / 2),
                 work.top + std::max<int>(0, (Height(work) - height) / 2), width, height,
                 SWP_NOZORDER | SWP_NOACTIVATE);

    // Dialog initialisation runs only once the window has its final size; the record actions then
    // add their items to the view's system menu.
    presenter_->OnInitDialog();
    record_ = std::make_unique<RecordActions>(window_, context_, font_);
    record_->AddTo(view_->SystemMenu());
    // The support bundle carries the last snapshot saved from the window.
    snapshotProvider_ = [this] { return record_->LastSnapshotText(); };
    SetWindowSubclass(client_, LinkHealthHook, kLinkHealthHook, reinterpret_cast<DWORD_PTR>(this));
    // The designed size is the least; maximised, the page area grows.
    for (HWND child = GetWindow(client_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        designed_.emplace_back(child, RectInParent(child));
}

MainWindow::~MainWindow() {
    // The hook goes first, so no click can call into a window that is being torn down.
    RemoveWindowSubclass(client_, LinkHealthHook, kLinkHealthHook);
    // Views first: none may reach a presenter that is gone.
    pageViews_.clear();
    view_.reset();
    presenter_.reset();
    if (context_.host == this) context_.host = nullptr;
    // The user data is cleared before DestroyWindow, so the messages sent during destruction take
    // Proc's default path instead of reaching this object.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    // The icons are destroyed only after the window that shows them.
    DestroyIcon(icon_);
    DestroyIcon(smallIcon_);
}

RECT MainWindow::TopPageArea() const {
    // The logger panel reaches into the page area from the right: the page
    // ends where the panel begins, so nothing of it hides behind the panel.
    RECT area = pageRect_;
    HWND frame = view_->Control(mainwin::kFrame);
    for (HWND child = GetWindow(client_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // The frame and the page areas themselves are not treated as obstacles.
        if (child == frame || std::find(pageAreas_.begin(), pageAreas_.end(), child) != pageAreas_.end()) continue;
        const RECT g = RectInParent(child);
        RECT overlap;
        // Only a window that overlaps the area and starts right of its centre trims it, to 4
        // pixels short of that window's left edge. At 96 DPI, with an area from 150 to 760 and a
        // panel at 600, the right edge becomes 596.
        if (IntersectRect(&overlap, &g, &area) && g.left > (area.left + area.right) / 2)
            area.right = std::min<LONG>(area.right, g.left - font_.Px(4));
    }
    return area;
}

// The new icons, at 32 and 16 pixels scaled to the DPI, are set before the old ones are destroyed,
// so the window never holds a destroyed icon; a null old handle is skipped.
void MainWindow::MakeIcons() {
    HICON big = icon_, small = smallIcon_;
    icon_ = MakeApplicationIcon(font_.Px(32));
    smallIcon_ = MakeApplicationIcon(font_.Px(16));
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
    if (big) DestroyIcon(big);
    if (small) DestroyIcon(small);
}

// Takes the new DPI, where zero or the current DPI only re-places the window. Also takes the
// system's suggested rectangle, or null to keep the window's centre.
void MainWindow::ApplyDpi(int dpi, const RECT* suggested) {
    const int from = font_.Dpi();
    if (dpi > 0 && dpi != from) {
        // Every window that has the dialog font takes the new one: the
        // pages' controls below, and those of the monitor and the record
        // windows, which are not the pages'.
        struct Swap {
            // The old handles are captured before SetDpi changes what font_ returns; next refers
            // to font_ itself and so yields the new fonts.
            HFONT font, bold;
            const DialogFont& next;
        } swap{font_.Font(), font_.Bold(), font_};
        font_.SetDpi(dpi);
        EnumChildWindows(
            window_,
            [](HWND child, LPARAM data) -> BOOL {
                const auto& s = *reinterpret_cast<const Swap*>(data);
                const auto had = reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0));
                // Only windows using one of the two old dialog fonts change, with bold replaced by
                // the new bold; a control with a font of its own keeps it.
                if (had && (had == s.font || had == s.bold))
                    SendMessageW(child, WM_SETFONT,
                                 reinterpret_cast<WPARAM>(had == s.font ? s.next.Font() : s.next.Bold()), FALSE);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&swap));
        MakeIcons();
        designedClient_ = {font_.X(mainwin::kWidthDlu), font_.Y(mainwin::kHeightDlu)};
        pageRect_ = PageRectFor(font_, designedClient_);
        // The window's own controls at their dialog units; the page areas
        // where they were, at the new scale.
        view_->Rescale();
        const RECT pageArea = TopPageArea();
        // The recorded rectangles are taken again from where Rescale put the controls, so
        // PlaceForSize grows from the new scale. Page areas take the trimmed page area instead.
        for (auto& [hwnd, rect] : designed_) {
            const bool isPageArea = std::find(pageAreas_.begin(), pageAreas_.end(), hwnd) != pageAreas_.end();
            rect = isPageArea ? pageArea : RectInParent(hwnd);
        }
        for (const auto& v : pageViews_) {
            HWND outer = v->Window();
            // A page area with a recorded rectangle takes that rectangle; any other area is scaled
            // by the DPI ratio from where it stands.
            RECT area = ScaleRect(RectInParent(outer), dpi, from);
            for (const auto& [hwnd, rect] : designed_)
                if (hwnd == outer) area = rect;
            SetWindowPos(outer, nullptr, area.left, area.top, Width(area), Height(area), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        // A second pass, once every area has its new size. Each view rescales its controls, and
        // its root is sized to at least the area's client with the bars following. A monitor chart
        // in the page rescales too.
        for (const auto& v : pageViews_) {
            HWND outer = v->Window();
            v->Rescale();
            RECT area{};
            GetClientRect(outer, &area);
            const SIZE content = v->ContentSize();
            SetWindowPos(v->Root(), nullptr, 0, 0, std::max<int>(content.cx, area.right),
                         std::max<int>(content.cy, area.bottom), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            UpdateScroll(outer);
            if (MonitorView* monitor = MonitorView::InPage(v->Root())) monitor->Rescale(*v);
        }
    }
    RECT r{};
    // The rectangle WM_DPICHANGED suggests is used as it is.
    if (suggested) {
        r = *suggested;
    } else {
        // The designed size about the same centre.
        GetWindowRect(window_, &r);
        const int width = designedClient_.cx + 2, height = designedClient_.cy + CaptionHeight() + 2;
        const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        r = RECT{centre.x - width / 2, centre.y - height / 2, centre.x - width / 2 + width,
                 centre.y - height / 2 + height};
    }
    SetWindowPos(window_, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    // The same size as before still places everything again.
    GetClientRect(window_, &r);
    SetWindowPos(client_, nullptr, 1, 1 + CaptionHeight(), std::max<int>(0, r.right - 2),
                 std::max<int>(0, r.bottom - 2 - CaptionHeight()), SWP_NOZORDER | SWP_NOACTIVATE);
    PlaceForSize();
    // Everything is invalidated and erased, children included, because fonts and sizes have
    // changed.
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Runs the link health dialog over the main window, with the provider that hands it the last saved
// snapshot text.
void MainWindow::OpenLinkHealth() {
    LinkHealthDialog dialog(context_, font_, snapshotProvider_, window_);
    dialog.Exec();
}

// Finds a view by the address of its presenter; returns null for a page with no view here.
Win32PageView* MainWindow::PageViewOf(const Page& page) const {
    for (const auto& v : pageViews_)
        if (&v->Presenter() == &page) return v.get();
    return nullptr;
}

// A top page gets a scroll area in the page area, and a nested page gets one in its parent's root
// under the container control. If the parent has no view or no such control, the page falls back
// to the page window and the untrimmed page rectangle.
PageView* MainWindow::CreatePageView(Page& page, Page* parent, ControlId container) {
    HWND holder = client_;
    RECT area = pageRect_;
    if (parent) {
        // A page inside a control of another page (a tab control): below its
        // tabs, over the rest of the host page.
        Win32PageView* parentView = PageViewOf(*parent);
        HWND control = parentView ? parentView->Control(container) : nullptr;
        if (control) {
            holder = parentView->Root();
            const RECT c = RectInParent(control);
            RECT h{};
            GetClientRect(holder, &h);
            // At 96 DPI, a tab control at 10,10 to 300,40 in a root 600 by 400 gives the area
            // 10,40 to 592,392, which stops 8 pixels short of the root's right and bottom. The
            // width never falls below the control's.
            area = RECT{c.left, c.bottom, c.left + std::max<int>(Width(c), h.right - c.left - font_.Px(8)),
                        std::max<int>(c.bottom, h.bottom - font_.Px(8))};
        }
    } else {
        area = TopPageArea();
    }
    HWND outer =
        CreateWindowExW(WS_EX_CONTROLPARENT, kScrollClass, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, area.left,
                        area.top, Width(area), Height(area), holder, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!parent) {
        // Above the frame and the pictures around everything, below the
        // window's other controls: the logger panel stays whole where the
        // page area reaches it.
        HWND lowestControl = nullptr;
        // Walks the children in z-order from the top. The new area goes beneath the last one that
        // is not the new area, a frame, a picture or another page area.
        for (HWND child = GetWindow(client_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            wchar_t name[32] = {};
            GetClassNameW(child, name, 32);
            if (child == outer || lstrcmpW(name, L"KelvoraFrame") == 0 || lstrcmpW(name, L"KelvoraPicture") == 0 ||
                std::find(pageAreas_.begin(), pageAreas_.end(), child) != pageAreas_.end())
                continue;
            lowestControl = child;  // the last one above the decorations
        }
        if (lowestControl) SetWindowPos(outer, lowestControl, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        // Top areas are remembered, so layout, trimming and z-ordering can tell them apart from
        // fixed controls.
        pageAreas_.push_back(outer);
    } else {
        SetWindowPos(outer, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    HWND root = CreateWindowExW(WS_EX_CONTROLPARENT, kPageClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                Width(area), Height(area), outer, nullptr, GetModuleHandleW(nullptr), nullptr);
    auto view = std::make_unique<Win32PageView>(page, outer, root, font_, Width(area));
    const SIZE content = view->ContentSize();
    // The root is at least as large as the area and as the content, so small pages fill the area
    // and large ones scroll.
    SetWindowPos(root, nullptr, 0, 0, std::max<int>(content.cx, Width(area)), std::max<int>(content.cy, Height(area)),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    UpdateScroll(outer);
    // The monitor page's frame holds the chart (which ends with its window).
    if (auto* monitor = dynamic_cast<MonitorPage*>(&page); monitor && view->Control(MonitorPage::kFrame))
        new MonitorView(*monitor, *view, font_);
    pageViews_.push_back(std::move(view));
    // The window keeps the view; the returned pointer stays valid until the views are cleared in
    // the destructor.
    return pageViews_.back().get();
}

// Shows the window, paints it at once and brings it to the foreground.
void MainWindow::Show() {
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    SetForegroundWindow(window_);
}

int MainWindow::Exec() {
    MSG msg;
    while (!view_->Ended()) {
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // Zero means WM_QUIT and -1 an error; either one leaves the loop.
        if (got <= 0) break;
        if (msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN)) {
            HWND focus = GetFocus();
            wchar_t name[32] = {};
            // The class checked is that of the focus's parent, so an edit inside a combo box
            // counts as the combo box. A dropped list lets the key through, so the key closes the
            // list.
            if (focus) GetClassNameW(GetParent(focus) ? GetParent(focus) : focus, name, 32);
            const bool dropped =
                lstrcmpiW(name, WC_COMBOBOXW) == 0 && SendMessageW(GetParent(focus), CB_GETDROPPEDSTATE, 0, 0) != 0;
            if (!dropped) {
                // Escape goes to the presenter, which swallows it; Enter has no
                // default button to press here.
                if (msg.wParam == VK_ESCAPE && !presenter_->OnEscape()) view_->EndDialog(kIdCancel);
                continue;
            }
        }
        // IsDialogMessageW provides tab and mnemonic navigation among the controls.
        if (IsDialogMessageW(window_, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    // The window is hidden, not destroyed, and the result is the one the view ended with.
    ShowWindow(window_, SW_HIDE);
    return view_->Result();
}

void MainWindow::ShowSystemMenu(POINT screen) {
    HMENU menu = view_->SystemMenu();
    if (!menu) return;
    record_->AddTo(menu);  // their texts in the language of now
    // TPM_RETURNCMD returns the chosen command instead of posting it, or zero when the menu is
    // dismissed. The record actions get the command first, and the rest run as system commands
    // through the view.
    const int command = static_cast<int>(TrackPopupMenu(
        menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, 0, window_, nullptr));
    if (command && !record_->OnCommand(command)) view_->RunSysCommand(command);
}

void MainWindow::DefaultSysCommand(int command) {
    // The low four bits of a system command belong to the system, so only the masked value is
    // compared; unknown commands are ignored.
    switch (command & 0xFFF0) {
        case kScClose:
            view_->EndDialog(kIdCancel);
            break;
        case kScMinimize:
            ShowWindow(window_, SW_MINIMIZE);
            break;
        case kScMaximize:
            ToggleMaximised();
            break;
        default:
            break;
    }
}

// Restores a maximised window and maximises any other; WM_SIZE then lays it out.
void MainWindow::ToggleMaximised() { ShowWindow(window_, IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE); }

void MainWindow::PlaceForSize() {
    // Nothing is placed before the constructor has recorded the children, as during its first
    // SetWindowPos.
    if (designedClient_.cx == 0 || designed_.empty()) return;
    RECT client{};
    GetClientRect(client_, &client);
    // Growth beyond the designed size, never negative, so a window at its least size puts
    // everything back at its recorded place.
    const int dx = std::max<int>(0, Width(client) - designedClient_.cx);
    const int dy = std::max<int>(0, Height(client) - designedClient_.cy);
    HWND frame = view_->Control(mainwin::kFrame);
    HWND list = view_->Control(mainwin::kInverterList);
    HWND inverterGroup = view_->Control(mainwin::kInverterGroup);
    RECT listRect{};
    for (const auto& [hwnd, rect] : designed_)
        if (hwnd == list) listRect = rect;
    // Whether a control lies left or right of the page area's centre decides if it follows the
    // right edge.
    const int centreX = (pageRect_.left + pageRect_.right) / 2;
    // All moves go into one deferred batch, so the controls move together without intermediate
    // repaints.
    HDWP batch = BeginDeferWindowPos(static_cast<int>(designed_.size()));
    for (const auto& [hwnd, rect] : designed_) {
        RECT r = rect;
        const bool pageArea = std::find(pageAreas_.begin(), pageAreas_.end(), hwnd) != pageAreas_.end();
        // With the window 200 wider and 100 taller, the frame and page areas grow by 200 and 100,
        // and the logger panel moves 200 right. Items below the inverter list also move 100 down.
        if (hwnd == frame || pageArea) {
            r.right += dx;  // grows with the window
            r.bottom += dy;
        } else if (rect.top > pageRect_.bottom) {
            // The event section and the flags keep to the bottom; the event list widens.
            OffsetRect(&r, 0, dy);
            if (Width(rect) > Width(pageRect_)) r.right += dx;
        } else if (rect.left > centreX) {
            // The logger panel and the inverter list keep to the right; the
            // list grows downwards, its counts and Get button stay below it.
            OffsetRect(&r, dx, 0);
            if (hwnd == list || hwnd == inverterGroup)
                r.bottom += dy;
            else if (list && rect.top >= listRect.bottom)
                OffsetRect(&r, 0, dy);
        } else if (rect.right < pageRect_.left && Height(rect) > Height(pageRect_)) {
            r.bottom += dy;  // the navigation column's background
        }
        batch = DeferWindowPos(batch, hwnd, nullptr, r.left, r.top, Width(r), Height(r), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    EndDeferWindowPos(batch);
    // Each page view then lays out its own controls for its area's new size.
    for (const auto& v : pageViews_) v->Relayout();
    InvalidateRect(client_, nullptr, TRUE);
}

// Button 0 is the 24-pixel icon cell at the left, and 1 to 3 are minimise, maximise and close,
// counted inward from the right edge. At 96 DPI in a client 1000 wide, close spans 964 to 998,
// maximise 930 to 964 and minimise 896 to 930.
RECT MainWindow::CaptionButtonRect(int button) const {
    RECT w{};
    GetClientRect(window_, &w);
    const int top = font_.Px(2), bottom = CaptionHeight() - 1, buttonWidth = font_.Px(kButtonWidth);
    if (button == 0) return RECT{font_.Px(4), top, font_.Px(4 + 24), bottom};
    const int right = w.right - font_.Px(2) - (3 - button) * buttonWidth;
    return RECT{right - buttonWidth, top, right, bottom};
}

// Index of the caption button under a client point, or -1 for none.
int MainWindow::CaptionButtonAt(POINT client) const {
    for (int b = 0; b < 4; ++b) {
        const RECT r = CaptionButtonRect(b);
        if (PtInRect(&r, client)) return b;
    }
    return -1;
}

void MainWindow::PaintCaption(HDC dc) {
    const Palette& skin = Skin();
    RECT w{};
    GetClientRect(window_, &w);
    HBRUSH border = SkinBrush(skin.frame);
    // A one-pixel border around the whole client, then the caption strip inside it, shaded across.
    FrameRect(dc, &w, border);
    RECT caption{1, 1, w.right - 1, 1 + CaptionHeight()};
    FillGradient(dc, caption, skin.caption, skin.captionEnd, false);
    const RECT iconRect = CaptionButtonRect(0);
    if (hover_ == 0) FillRect(dc, &iconRect, SkinBrush(skin.captionHover));
    // The icon is 18 pixels square at 96 DPI, inset 3 pixels in its 24-pixel cell.
    const RECT icon{iconRect.left + font_.Px(3), iconRect.top + font_.Px(3), iconRect.left + font_.Px(21),
                    iconRect.top + font_.Px(21)};
    DrawImage(dc, 128, icon, skin.caption, font_.Dpi());
    for (int b = 1; b < 4; ++b) {
        const RECT r = CaptionButtonRect(b);
        // A hovered or pressed button gets the hover colour, and close gets its own.
        if (hover_ == b || pressed_ == b) FillRect(dc, &r, SkinBrush(b == 3 ? skin.closeHover : skin.captionHover));
        Glyph(dc, b, r, IsZoomed(window_) != 0, font_);
    }
    const std::wstring title = Wide(view_->Title());
    // The title runs from 6 pixels right of the icon to 4 pixels before the minimise button, and
    // is cut with an ellipsis.
    RECT text{iconRect.right + font_.Px(6), 1, CaptionButtonRect(1).left - font_.Px(4), 1 + CaptionHeight()};
    HGDIOBJ old = SelectObject(dc, font_.Bold());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, skin.captionText);
    DrawTextW(dc, title.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
}

LRESULT CALLBACK MainWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Until the user data points at the window and its view exists, and again after the destructor
    // clears it, messages get only default handling.
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self || !self->view_) return DefWindowProcW(hwnd, message, wParam, lParam);
    return self->OnMessage(message, wParam, lParam);
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_NCHITTEST: {
            // Screen coordinates are read as signed shorts, since they are negative on a monitor
            // left of or above the primary one.
            POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            ScreenToClient(window_, &p);
            // The caption strip away from the buttons counts as caption, so the system drags the
            // window there. Every other point, the border included, is client area.
            if (p.y >= 1 && p.y < 1 + CaptionHeight() && CaptionButtonAt(p) < 0) return HTCAPTION;
            return HTCLIENT;
        }
        // The caption and border are painted whole and the page window covers the rest, so erasing
        // is skipped.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window_, &ps);
            PaintCaption(dc);
            EndPaint(window_, &ps);
            return 0;
        }
        case WM_MOUSEMOVE: {
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const int over = CaptionButtonAt(p);
            // Repaints only when the hovered button changes, and asks for WM_MOUSELEAVE so the
            // hover clears once the mouse leaves.
            if (over != hover_) {
                hover_ = over;
                RECT caption{0, 0, 16000, CaptionHeight() + 1};
                InvalidateRect(window_, &caption, FALSE);
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
                TrackMouseEvent(&track);
            }
            return 0;
        }
        case WM_MOUSELEAVE:
            hover_ = -1;
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        case WM_LBUTTONDOWN: {
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            pressed_ = CaptionButtonAt(p);
            // Capture keeps the release coming here even when it happens outside the window.
            if (pressed_ >= 0) SetCapture(window_);
            return 0;
        }
        case WM_LBUTTONUP: {
            const POINT p{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            const int button = pressed_;
            pressed_ = -1;
            ReleaseCapture();
            InvalidateRect(window_, nullptr, FALSE);
            // A click counts only when it is released over the same button it was pressed on.
            if (button < 0 || button != CaptionButtonAt(p)) return 0;
            if (button == 0) {
                // The system menu opens below the icon's left edge, at the caption's bottom.
                POINT below{CaptionButtonRect(0).left, CaptionHeight()};
                ClientToScreen(window_, &below);
                ShowSystemMenu(below);
            } else {
                // The other buttons run as the view's system commands, just as the system menu
                // would.
                view_->RunSysCommand(button == 1 ? kScMinimize : button == 2 ? kScMaximize : kScClose);
            }
            return 0;
        }
        case WM_NCRBUTTONUP:
            // A right click on the caption opens the same menu at the pointer.
            if (wParam == HTCAPTION) {
                ShowSystemMenu(POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
                return 0;
            }
            break;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_KEYMENU:
                    // Alt+Space arrives as SC_KEYMENU with a space and opens the menu under the
                    // window's top-left corner; other menu keys are swallowed.
                    if (lParam == ' ') {
                        POINT below{1, CaptionHeight()};
                        ClientToScreen(window_, &below);
                        ShowSystemMenu(below);
                    }
                    return 0;
                case SC_MAXIMIZE:
                case SC_RESTORE:
                    // Coming back from the task bar the window is iconic, and DefWindowProc
                    // restores it.
                    if (IsIconic(window_)) break;  // back from the task bar
                    // Maximise and restore alike send kScMaximize, which DefaultSysCommand treats
                    // as a toggle.
                    view_->RunSysCommand(kScMaximize);
                    return 0;
                case SC_MINIMIZE:
                    view_->RunSysCommand(kScMinimize);
                    return 0;
                case SC_CLOSE:
                    view_->EndDialog(kIdCancel);
                    return 0;
                default:
                    break;
            }
            break;
        case WM_CLOSE:
            // Closing from outside (the window system) is the system menu's Close.
            view_->EndDialog(kIdCancel);
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
            // The window cannot be dragged smaller than its designed size, which keeps
            // PlaceForSize's growth at zero or more.
            info->ptMinTrackSize = POINT{designedClient_.cx + 2, designedClient_.cy + CaptionHeight() + 2};
            return 0;
        }
        case WM_SIZE: {
            const int width = LOWORD(lParam), height = HIWORD(lParam);
            // Nothing is laid out while the window is minimised or before the page window exists.
            if (wParam == SIZE_MINIMIZED || !client_) return 0;
            SetWindowPos(client_, nullptr, 1, 1 + CaptionHeight(), std::max(0, width - 2),
                         std::max(0, height - 2 - CaptionHeight()), SWP_NOZORDER | SWP_NOACTIVATE);
            PlaceForSize();
            InvalidateRect(window_, nullptr, FALSE);
            return 0;
        }
        case kWmDpiChanged:
            // The high word is the new DPI, and lParam points to the system's suggested window
            // rectangle.
            ApplyDpi(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace kelvora::win
