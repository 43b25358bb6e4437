/*
 * Serves a page as its view on a Win32 window. It builds the page's layout into a root window,
 * subclasses the root to catch and paint its controls, and answers the page's calls by control id.
 * Control notifications reach OnRootMessage and become Notify calls to the page. The setters that
 * change values raise programmatic_ through ProgrammaticChange, so the messages they cause are not
 * reported back as user actions. Flow layouts are placed again through one posted message per
 * burst of changes. Page timers, radio groups and the system menu live in the view's own maps and
 * are released in EndDialog or the destructor.
 */
#include "ui_win32/contract/Win32PageView.h"

#include <algorithm>
#include <cstdio>

#include "ui_win32/images/Images.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Text.h"

namespace kelvora::win {

namespace {

// Page timer ids are offset by this on the root window, so WM_TIMER can tell them from other
// timers. For example, page timer 3 becomes root timer 0x1003.
constexpr UINT_PTR kTimerBase = 0x1000;
// Posted by ScheduleRelayout and handled on the root, so a relayout runs after the current batch
// of changes rather than inside it.
constexpr UINT kRelayoutMessage = WM_APP + 0x31;
// The same id must be given to SetWindowSubclass and RemoveWindowSubclass for RootProc.
constexpr UINT_PTR kSubclassId = 0x4B56;
// Set on each animated picture's own window rather than on the root, so it cannot collide with
// page timers.
constexpr UINT_PTR kAnimationTimer = 1;
constexpr unsigned kAnimationPeriodMs = 80;

// Counts programmatic changes in progress; Notify drops notifications while the count is above
// zero. Guards may nest, and the count returns to zero only when the outermost guard ends.
class ProgrammaticChange {
public:
    explicit ProgrammaticChange(int& counter) : counter_(counter) { ++counter_; }
    ~ProgrammaticChange() { --counter_; }
    ProgrammaticChange(const ProgrammaticChange&) = delete;
    ProgrammaticChange& operator=(const ProgrammaticChange&) = delete;

private:
    int& counter_;
};

std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    // One extra character is allocated for the terminator GetWindowTextW writes. The string is cut
    // to the count it returns, so it is empty on failure.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(std::max(0, got)));
    return text;
}

bool HasStyle(HWND hwnd, DWORD style) { return (static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE)) & style) != 0; }

// Day of the week of a Gregorian date, 0 = Sunday.
int DayOfWeek(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // An out-of-range month gives 0 rather than reading past the table.
    if (month < 1 || month > 12) return 0;
    // January and February count as months of the previous year, so that year's leap day enters
    // the count only from March. For example, 1 January 2024 uses year 2023: (2023 + 505 - 20 + 5
    // + 0 + 1) % 7 = 1, a Monday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

// yyyy MM dd HH mm ss as the date-time picker takes them: other characters quoted.
std::wstring PickerFormat(const std::string& format) {
    // Builds the picker format. For example, "dd.MM.yyyy HH:mm" becomes "dd'.'MM'.'yyyy'
    // 'HH':'mm", so the picker shows the dots, space and colon literally.
    std::wstring out;
    bool quoted = false;
    for (char c : format) {
        const bool letter =
            c == 'y' || c == 'M' || c == 'd' || c == 'H' || c == 'h' || c == 'm' || c == 's' || c == 't';
        // A switch between format letters and other characters opens or closes a quoted run.
        if (letter == quoted) {
            out += L'\'';
            quoted = !quoted;
        }
        // A quote in the input is doubled, which the picker reads as one literal quote.
        if (c == '\'')
            out += L"''";
        else
            out += static_cast<wchar_t>(static_cast<unsigned char>(c));
    }
    // Closes a quoted run left open at the end.
    if (quoted) out += L'\'';
    return out;
}

void DrawCentredText(HDC dc, HWND hwnd, RECT r, COLORREF color, UINT align) {
    const std::wstring text = WindowText(hwnd);
    // Draws in the font the control was given, which may be its own font rather than the dialog
    // font.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    const bool multiLine = text.find(L'\n') != std::wstring::npos;
    if (multiLine) {
        RECT measured = r;
        DrawTextW(dc, text.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | align);
        // Wrapped text is measured first and moved down by half the spare height, because
        // DT_VCENTER works only with DT_SINGLELINE. Text taller than the rectangle starts at the
        // top.
        r.top += std::max<LONG>(0, (r.bottom - r.top - (measured.bottom - measured.top)) / 2);
        DrawTextW(dc, text.c_str(), -1, &r, DT_WORDBREAK | DT_NOPREFIX | align);
    } else {
        // Single-line text is centred vertically and ends in an ellipsis when it is too wide.
        DrawTextW(dc, text.c_str(), -1, &r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS | align);
    }
    SelectObject(dc, old);
}

}  // namespace

Win32PageView::Win32PageView(Page& page, HWND window, HWND root, const DialogFont& font, int availableWidth)
    : page_(&page), window_(window), root_(root), font_(font), availableWidth_(availableWidth) {
    const PageLayout layout = page.Layout();
    // The window title is set only when the layout names a caption.
    if (!layout.caption.empty()) SetWindowTextW(window_, Wide(layout.caption).c_str());
    built_ = BuildControls(layout, root_, font_);
    // Radio buttons are numbered into groups in layout order. A new group starts at the first
    // radio button and at each one marked groupStart, and other controls between radio buttons do
    // not end a group. For example, A, a label, B, C(groupStart) gives A and B group 1 and C group
    // 2. Radio buttons with id 0 are counted but not entered.
    int group = 0;
    for (const ControlSpec* spec : layout.AllControls()) {
        if (spec->kind != ControlKind::Radio) continue;
        if (spec->groupStart || group == 0) ++group;
        if (spec->id != 0) radioGroups_[spec->id] = group;
    }
    // Lets the own-drawn controls find the built page before any message arrives through the
    // subclass.
    AttachBuilt(root_, &built_);
    // From here on, the root's messages pass through OnRootMessage first. Passing `this` as the
    // subclass data means RootProc needs no lookup.
    SetWindowSubclass(root_, RootProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    // A placed layout takes the template's size. A flow layout is placed now, at the width given.
    content_ = built_.flow ? PlaceFlow(built_, font_, availableWidth_) : built_.templateSize;
    // Attached last, so the page sees a view whose controls all exist.
    page.AttachView(this);
}

Win32PageView::~Win32PageView() {
    // Every page timer still running is stopped first, so none fires at a destroyed view.
    for (const auto& [id, period] : timers_) ::KillTimer(root_, kTimerBase + static_cast<UINT_PTR>(id));
    for (const auto& c : built_.controls) {
        if (c->kind == ControlKind::AnimatedPicture) ::KillTimer(c->hwnd, kAnimationTimer);
        if (c->ownFont) {
            // The control gets the shared dialog font back before its own font is deleted, so it
            // never holds a deleted handle.
            SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), FALSE);
            DeleteObject(c->ownFont);
        }
        // Clears each control's user data, so its window procedure no longer reaches this view's
        // data.
        SetWindowLongPtrW(c->hwnd, GWLP_USERDATA, 0);
    }
    RemoveWindowSubclass(root_, RootProc, kSubclassId);
    AttachBuilt(root_, nullptr);
    if (menu_) DestroyMenu(menu_);
    // Detaches only if the page still points at this view; another view may have attached since.
    if (page_->HasView() && &page_->View() == this) page_->AttachView(nullptr);
}

HWND Win32PageView::Control(ControlId id) const {
    const BuiltControl* c = Find(id);
    return c ? c->hwnd : nullptr;
}

const BuiltControl* Win32PageView::Find(ControlId id) const {
    // Id 0 marks controls without an id and never matches. The search is linear, and with
    // duplicate ids the first in template order wins.
    if (id == 0) return nullptr;
    for (const auto& c : built_.controls)
        if (c->id == id) return c.get();
    return nullptr;
}

const BuiltControl* Win32PageView::FindWindow(HWND hwnd) const {
    for (const auto& c : built_.controls)
        if (c->hwnd == hwnd) return c.get();
    return nullptr;
}

ControlKind Win32PageView::KindOf(ControlId id) const {
    const BuiltControl* c = Find(id);
    // An unknown id reads as Label.
    return c ? c->kind : ControlKind::Label;
}

HWND Win32PageView::ControlOf(ControlId id, ControlKind kind) const {
    const BuiltControl* c = Find(id);
    // Returns the window only when the kind matches, so typed setters ignore ids of other kinds.
    return c && c->kind == kind ? c->hwnd : nullptr;
}

void Win32PageView::Relayout() {
    // Cleared first, so a change made during placement can schedule the next relayout.
    relayoutPending_ = false;
    if (!built_.flow) return;
    int width = availableWidth_;
    // A hosted page, whose root sits inside another window, is placed at least as wide as its
    // parent's client area. A dialog uses availableWidth_ alone.
    if (root_ != window_) {
        RECT area{};
        GetClientRect(GetParent(root_), &area);
        width = std::max<int>(width, area.right - area.left);
    }
    content_ = PlaceFlow(built_, font_, width);
    if (root_ != window_) {
        RECT area{};
        GetClientRect(GetParent(root_), &area);
        // The root grows to the content but never below the parent's client area, and the parent
        // is then told with kContentResized.
        SetWindowPos(root_, nullptr, 0, 0, std::max<int>(content_.cx, area.right),
                     std::max<int>(content_.cy, area.bottom), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(GetParent(root_), kContentResized, 0, 0);
    }
    InvalidateRect(root_, nullptr, TRUE);
}

void Win32PageView::Rescale() {
    // The width is scaled from built_.dpi, the DPI the controls were made at, to the new one: 400
    // px at 96 DPI becomes 600 px at 144. This must run before RescaleControls.
    availableWidth_ = MulDiv(availableWidth_, font_.Dpi(), built_.dpi);
    RescaleControls(built_, font_);
    content_ = built_.flow ? PlaceFlow(built_, font_, availableWidth_) : built_.templateSize;
    if (built_.flow) Relayout();
    InvalidateRect(root_, nullptr, TRUE);
}

void Win32PageView::ScheduleRelayout() {
    // At most one relayout message is queued at a time, so many changes in one burst place the
    // flow only once. Relayout clears the flag when it runs.
    if (!built_.flow || relayoutPending_) return;
    relayoutPending_ = true;
    PostMessageW(root_, kRelayoutMessage, 0, 0);
}

// --- messages of the root window

LRESULT CALLBACK Win32PageView::RootProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                         DWORD_PTR self) {
    bool handled = false;
    const LRESULT result =
        reinterpret_cast<Win32PageView*>(self)->OnRootMessage(hwnd, message, wParam, lParam, handled);
    // Messages OnRootMessage leaves unhandled go on to the root's earlier procedure.
    return handled ? result : DefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT Win32PageView::OnRootMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Assumed handled. Cases that break out fall through to the end, which resets the flag.
    handled = true;
    const Palette& skin = Skin();
    switch (message) {
        case WM_COMMAND:
            // A non-zero lParam is the sending control's window. Without it, only IDOK and
            // IDCANCEL act, as Enter and Escape.
            if (lParam) {
                OnControlCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
            } else if (LOWORD(wParam) == IDOK) {
                OnEnter();
            } else if (LOWORD(wParam) == IDCANCEL) {
                OnEscapeKey();
            }
            return 0;
        case WM_NOTIFY:
            OnControlNotify(*reinterpret_cast<const NMHDR*>(lParam));
            return 0;
        case WM_TIMER:
            // Only ids still in timers_ reach the page, so a tick already queued when its timer
            // was killed is dropped. Lower ids fall through to the default handling.
            if (wParam >= kTimerBase) {
                const int id = static_cast<int>(wParam - kTimerBase);
                if (timers_.count(id)) page_->OnTimer(id);
                return 0;
            }
            break;
        case kRelayoutMessage:
            Relayout();
            return 0;
        case WM_ERASEBKGND: {
            RECT r;
            GetClientRect(hwnd, &r);
            // Returning 1 tells the system the background has been erased, so it does not paint
            // over the skin's colour.
            FillRect(reinterpret_cast<HDC>(wParam), &r, SkinBrush(skin.window));
            return 1;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            const BuiltControl* c = FindWindow(reinterpret_cast<HWND>(lParam));
            // Read-only edits ask through WM_CTLCOLORSTATIC. They get the panel colour instead of
            // the colour behind them.
            if (c && (c->kind == ControlKind::Edit || c->kind == ControlKind::MultiLineEdit)) {
                // A read-only box keeps the look of a box.
                SetTextColor(dc, skin.text);
                SetBkColor(dc, skin.panel);
                return reinterpret_cast<LRESULT>(SkinBrush(skin.panel));
            }
            // Other labels and buttons take the colour behind them from BackgroundOf, and a brush
            // of the same colour, so their background matches the frame or window beneath.
            const COLORREF back = c ? BackgroundOf(built_, *c) : skin.window;
            SetBkColor(dc, back);
            // textColor is 0 when unset, and a set colour carries the 0x1000000 flag, so black can
            // be chosen. The masks drop the flag and split the three bytes.
            SetTextColor(dc, c && c->textColor
                                 ? RGB((c->textColor >> 16) & 0xFF, (c->textColor >> 8) & 0xFF, c->textColor & 0xFF)
                                 : skin.text);
            return reinterpret_cast<LRESULT>(SkinBrush(back));
        }
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX: {
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, skin.text);
            SetBkColor(dc, skin.base);
            return reinterpret_cast<LRESULT>(SkinBrush(skin.base));
        }
        case WM_DRAWITEM: {
            const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            const BuiltControl* c = FindWindow(item.hwndItem);
            // Windows that are not built controls get the default handling.
            if (!c) break;
            HDC dc = item.hDC;
            RECT r = item.rcItem;
            const bool disabled = (item.itemState & ODS_DISABLED) != 0;
            if (c->kind == ControlKind::Title) {
                if (c->groupTitle) {
                    PaintUnderlay(built_, *c, dc);
                    RECT first = r, second = r;
                    // The title bar is two gradients split at 70 percent of its width, clipped to
                    // a rounded rectangle; a 200-pixel bar splits at 140. The region is one pixel
                    // larger because its right and bottom edges are excluded.
                    first.right = r.left + (r.right - r.left) * 7 / 10;
                    second.left = first.right;
                    HRGN round = CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, font_.Px(6), font_.Px(6));
                    SelectClipRgn(dc, round);
                    FillGradient(dc, first, skin.frame, skin.caption, false);
                    FillGradient(dc, second, skin.caption, skin.panel, false);
                    SelectClipRgn(dc, nullptr);
                    DeleteObject(round);
                    // The text starts 8 pixels at 96 DPI in from the bar's left edge.
                    r.left += font_.Px(8);
                } else {
                    PaintUnderlay(built_, *c, dc);
                }
                DrawCentredText(dc, item.hwndItem, r, RGB(255, 255, 255), DT_LEFT);
                return TRUE;
            }
            if (c->kind == ControlKind::ImageButton) {
                PaintUnderlay(built_, *c, dc);
                // A disabled button draws its image greyed. When no image can be drawn, the
                // button's text is drawn instead.
                const bool drawn = disabled ? DrawImageGreyed(dc, c->image, r, font_.Dpi())
                                            : DrawImage(dc, c->image, r, BackgroundOf(built_, *c), font_.Dpi());
                if (!drawn) DrawCentredText(dc, item.hwndItem, r, disabled ? skin.disabled : skin.text, DT_CENTER);
                // The focus rectangle is inset 2 pixels at 96 DPI, so it sits inside the picture's
                // edge.
                if (item.itemState & ODS_FOCUS) {
                    InflateRect(&r, -font_.Px(2), -font_.Px(2));
                    DrawFocusRect(dc, &r);
                }
                return TRUE;
            }
            // A push button in the skin's colours.
            PaintUnderlay(built_, *c, dc);
            const bool pressed = (item.itemState & ODS_SELECTED) != 0;
            HRGN round = CreateRoundRectRgn(r.left, r.top, r.right + 1, r.bottom + 1, font_.Px(6), font_.Px(6));
            SelectClipRgn(dc, round);
            // A disabled button is flat in the window colour. A pressed one uses the pressed
            // gradient, and any other the normal gradient.
            if (disabled)
                FillRect(dc, &r, SkinBrush(skin.window));
            else if (pressed)
                FillGradient(dc, r, skin.buttonPressed, skin.buttonHover, true);
            else
                FillGradient(dc, r, skin.button, skin.buttonEnd, true);
            SelectClipRgn(dc, nullptr);
            // The focused button, not the layout's default button, gets the selection-coloured
            // border.
            const bool isDefault = (item.itemState & ODS_FOCUS) != 0;
            HBRUSH border = CreateSolidBrush(isDefault ? skin.selection : skin.border);
            FrameRgn(dc, round, border, 1, 1);
            DeleteObject(border);
            DeleteObject(round);
            RECT text = r;
            // The text shifts one pixel down and right while the button is held.
            if (pressed) OffsetRect(&text, 1, 1);
            DrawCentredText(dc, item.hwndItem, text, disabled ? skin.disabled : skin.text, DT_CENTER);
            return TRUE;
        }
        default:
            break;
    }
    handled = false;
    return 0;
}

void Win32PageView::OnControlCommand(ControlId, int code, HWND from) {
    // The command id is ignored. The control is found by its window and notifies under the id from
    // the built list, so unknown windows and id-0 controls notify nothing.
    const BuiltControl* c = FindWindow(from);
    if (!c || c->id == 0) return;
    const ControlId id = c->id;
    switch (c->kind) {
        case ControlKind::Button:
        case ControlKind::ImageButton:
        case ControlKind::Check:
        case ControlKind::ThreeState:
            if (code == BN_CLICKED) Notify(id, Notify::Clicked);
            break;
        case ControlKind::Radio:
            if (code != BN_CLICKED) break;
            // The platform unchecks the radio buttons up to the next control
            // that starts a group (a label between them does): the page's group
            // may reach past it.
            if (SendMessageW(from, BM_GETCHECK, 0, 0) == BST_CHECKED) UncheckGroupOf(id);
            Notify(id, Notify::Clicked);
            break;
        case ControlKind::Edit:
        case ControlKind::MultiLineEdit:
            if (code == EN_CHANGE) Notify(id, Notify::Changed);
            // One edit can send both codes over time, and each maps to its own notification.
            if (code == EN_KILLFOCUS) Notify(id, Notify::FocusLost);
            break;
        case ControlKind::Combo:
        case ControlKind::EditableCombo:
            if (code == CBN_SELCHANGE) Notify(id, Notify::SelectionChanged);
            if (code == CBN_EDITCHANGE) Notify(id, Notify::Changed);
            break;
        case ControlKind::IpAddress:
            if (code == EN_CHANGE) Notify(id, Notify::Changed);
            break;
        default:
            break;
    }
}

void Win32PageView::OnControlNotify(const NMHDR& header) {
    const BuiltControl* c = FindWindow(header.hwndFrom);
    if (!c || c->id == 0) return;
    const ControlId id = c->id;
    switch (c->kind) {
        case ControlKind::List:
            if (header.code == LVN_ITEMCHANGED) {
                const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
                // Ignores item changes other than a flip of the selected bit, such as focus or
                // text changes.
                if (!(change.uChanged & LVIF_STATE) || !((change.uOldState ^ change.uNewState) & LVIS_SELECTED)) return;
                // One notification per change of selection: the newly selected
                // row, or the last row losing it.
                if ((change.uNewState & LVIS_SELECTED) || ListSelection(id) < 0) Notify(id, Notify::SelectionChanged);
            } else if (header.code == NM_DBLCLK) {
                // A double click on empty space (iItem -1) is not reported.
                if (reinterpret_cast<const NMITEMACTIVATE&>(header).iItem >= 0) Notify(id, Notify::DoubleClicked);
            }
            break;
        case ControlKind::Tab:
            if (header.code == TCN_SELCHANGE) Notify(id, Notify::SelectionChanged);
            break;
        case ControlKind::DateTime:
            if (header.code == DTN_DATETIMECHANGE) Notify(id, Notify::Changed);
            break;
        default:
            break;
    }
}

void Win32PageView::Notify(ControlId id, kelvora::Notify notify) {
    // Only the user's actions are notifications; the presenter's own changes are not.
    if (programmatic_ > 0) return;
    page_->OnCommand(id, notify);
}

void Win32PageView::OnEnter() {
    // Enter presses the default button, or OK.
    ControlId target = 0;
    // An OK button is the fallback target. A spec marked defaultButton overrides it, and the last
    // such spec in layout order wins.
    for (const auto& c : built_.controls)
        if (c->id == kIdOk && c->kind == ControlKind::Button) target = kIdOk;
    const PageLayout layout = page_->Layout();
    for (const ControlSpec* spec : layout.AllControls())
        if (spec->defaultButton) target = spec->id;
    if (target == 0) return;
    HWND button = Control(target);
    // A disabled or hidden target ignores Enter.
    if (button && IsWindowEnabled(button) && HasStyle(button, WS_VISIBLE)) Notify(target, Notify::Clicked);
}

bool Win32PageView::TranslateKey(const MSG& msg) {
    // Only key-down of Enter or Escape is taken; false lets the modal loop handle the message as
    // usual.
    if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE)) return false;
    HWND focus = GetFocus();
    // An open drop-down list takes both keys itself.
    for (HWND w = focus; w && w != root_; w = GetParent(w)) {
        wchar_t name[32] = {};
        GetClassNameW(w, name, 32);
        if (lstrcmpiW(name, WC_COMBOBOXW) == 0 && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0)) return false;
    }
    if (msg.wParam == VK_ESCAPE) {
        OnEscapeKey();
        return true;
    }
    const BuiltControl* c = FindWindow(focus);
    // A multi-line edit keeps Enter for new lines; Escape was already handled above.
    if (c && c->kind == ControlKind::MultiLineEdit) return false;
    if (c && c->id != 0 && (c->kind == ControlKind::Button || c->kind == ControlKind::ImageButton)) {
        Notify(c->id, Notify::Clicked);  // a focused button presses on Enter
        return true;
    }
    // Any other focus sends Enter to the default button. Returning true keeps IsDialogMessageW
    // from acting on the key as well.
    OnEnter();
    return true;
}

void Win32PageView::OnEscapeKey() {
    // The page can claim Escape by returning true; otherwise the dialog ends with cancel.
    if (!page_->OnEscape()) EndDialog(kIdCancel);
}

// --- the window

void Win32PageView::SetTitle(const std::string& title) {
    SetWindowTextW(window_, Wide(title).c_str());
    // The host's handler, when set, hears each new title after the window text changes.
    if (titleHandler_) titleHandler_(title);
}

std::string Win32PageView::Title() const { return Narrow(WindowText(window_)); }

void Win32PageView::ShowWindow(bool show) { ::ShowWindow(window_, show ? SW_SHOW : SW_HIDE); }

bool Win32PageView::IsWindowVisible() const { return HasStyle(window_, WS_VISIBLE); }

void Win32PageView::SetFocus(ControlId id) {
    // kWindowItself puts focus on the window rather than on a control.
    if (id == kWindowItself) {
        ::SetFocus(window_);
        return;
    }
    if (HWND w = Control(id)) ::SetFocus(w);
}

void Win32PageView::Repaint() { RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN); }

void Win32PageView::EndDialog(int result) {
    // Ended() turns true here, and the modal loop checks it after each message.
    ended_ = true;
    result_ = result;
    // Every page timer is stopped and forgotten, so none fires after the dialog ends.
    for (const auto& [id, period] : timers_) ::KillTimer(root_, kTimerBase + static_cast<UINT_PTR>(id));
    timers_.clear();
    if (endHandler_) endHandler_(result);
    // WM_NULL does nothing but wake GetMessageW, so the loop re-checks Ended() even when no other
    // message is waiting.
    PostMessageW(window_, WM_NULL, 0, 0);  // wakes the modal loop
}

// --- any control

bool Win32PageView::HasControl(ControlId id) const { return Control(id) != nullptr; }

void Win32PageView::SetText(ControlId id, const std::string& text) {
    const BuiltControl* c = Find(id);
    if (!c) return;
    // Keeps the EN_CHANGE and similar messages this change causes from reaching the page.
    ProgrammaticChange guard(programmatic_);
    // Text for a multi-line edit gets CR LF line ends, and GetText converts back.
    const std::wstring w = Wide(c->kind == ControlKind::MultiLineEdit ? ToCrLf(text) : text);
    switch (c->kind) {
        case ControlKind::Label:
        case ControlKind::Title:
        case ControlKind::Button:
        case ControlKind::ImageButton:
        case ControlKind::Check:
        case ControlKind::ThreeState:
        case ControlKind::Radio:
        case ControlKind::GroupBox:
            SetWindowTextW(c->hwnd, w.c_str());
            InvalidateRect(c->hwnd, nullptr, TRUE);
            // These controls may change size with their text, so a flow layout is placed again.
            ScheduleRelayout();
            break;
        case ControlKind::Edit:
        case ControlKind::MultiLineEdit:
        case ControlKind::EditableCombo:
            // Unchanged text is not written again, so the box is left exactly as the user has it.
            if (WindowText(c->hwnd) != w) SetWindowTextW(c->hwnd, w.c_str());
            break;
        case ControlKind::Combo: {
            // Selects the entry whose text matches the whole string, without regard to case. With
            // no match, the selection is cleared.
            const LRESULT found =
                SendMessageW(c->hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(w.c_str()));
            SendMessageW(c->hwnd, CB_SETCURSEL, static_cast<WPARAM>(found == CB_ERR ? -1 : found), 0);
            break;
        }
        default:
            break;
    }
}

std::string Win32PageView::GetText(ControlId id) const {
    const BuiltControl* c = Find(id);
    if (!c) return {};
    switch (c->kind) {
        case ControlKind::MultiLineEdit:
            return FromCrLf(Narrow(WindowText(c->hwnd)));
        case ControlKind::Label:
        case ControlKind::Title:
        case ControlKind::Edit:
        case ControlKind::Button:
        case ControlKind::ImageButton:
        case ControlKind::Check:
        case ControlKind::ThreeState:
        case ControlKind::Radio:
        case ControlKind::GroupBox:
        case ControlKind::Combo:
        case ControlKind::EditableCombo:
        case ControlKind::DateTime:
            return Narrow(WindowText(c->hwnd));
        // Other kinds have no text here and give an empty string.
        default:
            return {};
    }
}

void Win32PageView::Enable(ControlId id, bool enable) {
    if (HWND w = Control(id)) EnableWindow(w, enable);
}

bool Win32PageView::IsEnabled(ControlId id) const {
    HWND w = Control(id);
    // Reads the WS_DISABLED style, so an unknown id reads as disabled.
    return w && !HasStyle(w, WS_DISABLED);
}

void Win32PageView::Show(ControlId id, bool show) {
    HWND w = Control(id);
    // Nothing happens when the control is already in the asked state, so no relayout is scheduled.
    // SW_SHOWNA shows the control without activating it.
    if (!w || HasStyle(w, WS_VISIBLE) == show) return;
    ::ShowWindow(w, show ? SW_SHOWNA : SW_HIDE);
    ScheduleRelayout();
}

bool Win32PageView::IsShown(ControlId id) const {
    HWND w = Control(id);
    return w && HasStyle(w, WS_VISIBLE);
}

void Win32PageView::SetReadOnly(ControlId id, bool readOnly) {
    const BuiltControl* c = Find(id);
    if (!c) return;
    if (c->kind == ControlKind::Edit || c->kind == ControlKind::MultiLineEdit) {
        SendMessageW(c->hwnd, EM_SETREADONLY, readOnly, 0);
    } else if (c->kind == ControlKind::IpAddress) {
        // Each field of an address control is its own child edit, so each is made read-only.
        for (HWND field = GetWindow(c->hwnd, GW_CHILD); field; field = GetWindow(field, GW_HWNDNEXT))
            SendMessageW(field, EM_SETREADONLY, readOnly, 0);
    }
}

void Win32PageView::SetMasked(ControlId id, bool masked) {
    HWND w = ControlOf(id, ControlKind::Edit);
    if (!w) return;
    // A password character of 0 shows the text plainly again.
    SendMessageW(w, EM_SETPASSWORDCHAR, masked ? 0x25CF : 0, 0);
    InvalidateRect(w, nullptr, TRUE);
}

bool Win32PageView::IsMasked(ControlId id) const {
    HWND w = ControlOf(id, ControlKind::Edit);
    return w && SendMessageW(w, EM_GETPASSWORDCHAR, 0, 0) != 0;
}

// --- check boxes and radio buttons

void Win32PageView::SetCheck(ControlId id, int state) {
    const BuiltControl* c = Find(id);
    if (!c) return;
    ProgrammaticChange guard(programmatic_);
    if (c->kind == ControlKind::Check || c->kind == ControlKind::ThreeState) {
        // Indeterminate on a two-state check box shows as checked.
        const WPARAM check = state == kChecked ? BST_CHECKED
                             : state == kIndeterminate
                                 ? (c->kind == ControlKind::ThreeState ? BST_INDETERMINATE : BST_CHECKED)
                                 : BST_UNCHECKED;
        SendMessageW(c->hwnd, BM_SETCHECK, check, 0);
    } else if (c->kind == ControlKind::Radio) {
        // Checking one radio button of a group unchecks the others, as the user's click does.
        if (state == kChecked) UncheckGroupOf(id);
        SendMessageW(c->hwnd, BM_SETCHECK, state == kChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

void Win32PageView::UncheckGroupOf(ControlId id) {
    // Unchecks every other radio button that the constructor numbered into the same group. A radio
    // button with no entry, such as one with id 0, unchecks nothing.
    const auto group = radioGroups_.find(id);
    if (group == radioGroups_.end()) return;
    for (const auto& [other, number] : radioGroups_)
        if (other != id && number == group->second)
            if (HWND radio = ControlOf(other, ControlKind::Radio)) SendMessageW(radio, BM_SETCHECK, BST_UNCHECKED, 0);
}

int Win32PageView::GetCheck(ControlId id) const {
    const BuiltControl* c = Find(id);
    // Controls other than check boxes and radio buttons read as unchecked.
    if (!c || (c->kind != ControlKind::Check && c->kind != ControlKind::ThreeState && c->kind != ControlKind::Radio))
        return kUnchecked;
    switch (SendMessageW(c->hwnd, BM_GETCHECK, 0, 0)) {
        case BST_CHECKED:
            return kChecked;
        case BST_INDETERMINATE:
            return kIndeterminate;
        default:
            return kUnchecked;
    }
}

// --- combo boxes

namespace {
HWND ComboOf(const BuiltControl* c) {
    return c && (c->kind == ControlKind::Combo || c->kind == ControlKind::EditableCombo) ? c->hwnd : nullptr;
}
}  // namespace

void Win32PageView::ResetCombo(ControlId id) {
    HWND combo = ComboOf(Find(id));
    if (!combo) return;
    ProgrammaticChange guard(programmatic_);
    SendMessageW(combo, CB_RESETCONTENT, 0, 0);
    // An editable combo's edit text is cleared too, since CB_RESETCONTENT empties only the list.
    if (KindOf(id) == ControlKind::EditableCombo) SetWindowTextW(combo, L"");
    ScheduleRelayout();
}

int Win32PageView::AddComboEntry(ControlId id, const std::string& text) {
    HWND combo = ComboOf(Find(id));
    if (!combo) return -1;
    ProgrammaticChange guard(programmatic_);
    const std::wstring w = Wide(text);
    const LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
    ScheduleRelayout();
    // CB_ERR and CB_ERRSPACE both come back as -1; otherwise the result is the index where the
    // entry landed.
    return index < 0 ? -1 : static_cast<int>(index);
}

int Win32PageView::ComboCount(ControlId id) const {
    HWND combo = ComboOf(Find(id));
    return combo ? static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)) : 0;
}

std::string Win32PageView::ComboEntry(ControlId id, int index) const {
    HWND combo = ComboOf(Find(id));
    // An index outside the list gives an empty string.
    if (!combo || index < 0 || index >= ComboCount(id)) return {};
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0) return {};
    // The length excludes the terminator, so the buffer has one more character, which is then cut
    // off.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return Narrow(text);
}

void Win32PageView::SetComboSelection(ControlId id, int index) {
    HWND combo = ComboOf(Find(id));
    if (!combo) return;
    ProgrammaticChange guard(programmatic_);
    // An index outside the list clears the selection.
    SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index >= 0 && index < ComboCount(id) ? index : -1), 0);
}

int Win32PageView::ComboSelection(ControlId id) const {
    HWND combo = ComboOf(Find(id));
    if (!combo) return -1;
    const LRESULT selection = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    return selection == CB_ERR ? -1 : static_cast<int>(selection);
}

// --- lists

void Win32PageView::InsertListColumn(ControlId id, int column, const std::string& header, int width) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return;
    // The column is clamped, so an index past the end appends a column.
    column = std::clamp(column, 0, ListColumnCount(id));
    std::wstring text = Wide(header);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.pszText = text.data();
    // Widths are pixels at 96 DPI, scaled to the display. A negative width inserts at 0, and the
    // next call then applies it.
    c.cx = font_.Px(std::max(0, width));
    c.iSubItem = column;
    SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    // Set again through LVM_SETCOLUMNWIDTH, which is where kListAutoSizeUseHeader takes effect.
    SetListColumnWidth(id, column, width);
}

int Win32PageView::ListColumnCount(ControlId id) const {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return 0;
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // The column count comes from the list's header control, and is 0 when it has none.
    return header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

void Win32PageView::SetListColumnText(ControlId id, int column, const std::string& header) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || column < 0 || column >= ListColumnCount(id)) return;
    std::wstring text = Wide(header);
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = text.data();
    SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
}

std::string Win32PageView::ListColumnText(ControlId id, int column) const {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || column < 0 || column >= ListColumnCount(id)) return {};
    wchar_t buffer[512] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = buffer;
    // Header text longer than 511 characters is cut.
    c.cchTextMax = 511;
    SendMessageW(list, LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&c));
    return Narrow(std::wstring(buffer));
}

void Win32PageView::SetListColumnWidth(ControlId id, int column, int width) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || column < 0 || column >= ListColumnCount(id)) return;
    // kListAutoSizeUseHeader is the platform's own value: the last column fills the rest.
    const LPARAM cx = width == kListAutoSizeUseHeader ? LVSCW_AUTOSIZE_USEHEADER : font_.Px(std::max(0, width));
    SendMessageW(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), cx);
}

int Win32PageView::ListColumnWidth(ControlId id, int column) const {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || column < 0 || column >= ListColumnCount(id)) return 0;
    const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
    // Read back in 96 DPI pixels, the inverse of Px: 150 px at 144 DPI reads as 100.
    return MulDiv(width, DialogFont::kBaseDpi, font_.Dpi());
}

void Win32PageView::DeleteAllListRows(ControlId id) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return;
    ProgrammaticChange guard(programmatic_);
    // Keeps selection notifications raised while rows are deleted from reaching the page.
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
}

void Win32PageView::DeleteListRow(ControlId id, int row) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || row < 0 || row >= ListRowCount(id)) return;
    ProgrammaticChange guard(programmatic_);
    SendMessageW(list, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

int Win32PageView::InsertListRow(ControlId id, int row, const std::string& firstColumn) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return -1;
    ProgrammaticChange guard(programmatic_);
    std::wstring text = Wide(firstColumn);
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    // The row is clamped, so -1 inserts at the top and a large value appends. The result is the
    // new row's index, or -1.
    item.iItem = std::clamp(row, 0, ListRowCount(id));
    item.pszText = text.data();
    return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

void Win32PageView::SetListItemText(ControlId id, int row, int column, const std::string& text) {
    HWND list = ControlOf(id, ControlKind::List);
    // The column is not checked against the column count.
    if (!list || row < 0 || row >= ListRowCount(id) || column < 0) return;
    std::wstring w = Wide(text);
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = w.data();
    SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

std::string Win32PageView::ListItemText(ControlId id, int row, int column) const {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list || row < 0 || row >= ListRowCount(id)) return {};
    std::wstring buffer(1024, L'\0');
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    // Item text is read up to 1023 characters. The message returns the length copied, which sizes
    // the string.
    item.cchTextMax = 1023;
    const LRESULT length =
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    buffer.resize(static_cast<size_t>(std::max<LRESULT>(0, length)));
    return Narrow(buffer);
}

int Win32PageView::ListRowCount(ControlId id) const {
    HWND list = ControlOf(id, ControlKind::List);
    return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

int Win32PageView::ListSelection(ControlId id) const {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return -1;
    // Returns the first selected row, or -1 when none is selected.
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

void Win32PageView::SetListSelection(ControlId id, int row) {
    HWND list = ControlOf(id, ControlKind::List);
    if (!list) return;
    ProgrammaticChange guard(programmatic_);
    LVITEMW clear{};
    clear.stateMask = LVIS_SELECTED;
    // Index -1 applies the state to every row, so all rows are deselected first. An out-of-range
    // row then leaves none selected.
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
    if (row < 0 || row >= ListRowCount(id)) return;
    LVITEMW select{};
    select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    select.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&select));
}

void Win32PageView::ScrollListToEnd(ControlId id) {
    HWND list = ControlOf(id, ControlKind::List);
    const int count = ListRowCount(id);
    // FALSE asks for the last row to be fully visible, not just partly.
    if (list && count > 0) SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(count - 1), FALSE);
}

// --- addresses, dates, pictures, tabs

void Win32PageView::SetAddress(ControlId id, uint32_t address) {
    HWND ip = ControlOf(id, ControlKind::IpAddress);
    if (!ip) return;
    ProgrammaticChange guard(programmatic_);
    // The address is passed on as one 32-bit value in the form the address control uses.
    SendMessageW(ip, IPM_SETADDRESS, 0, static_cast<LPARAM>(address));
}

uint32_t Win32PageView::Address(ControlId id) const {
    HWND ip = ControlOf(id, ControlKind::IpAddress);
    if (!ip) return 0;
    DWORD address = 0;
    SendMessageW(ip, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
    return address;
}

void Win32PageView::ClearAddress(ControlId id) {
    HWND ip = ControlOf(id, ControlKind::IpAddress);
    if (!ip) return;
    ProgrammaticChange guard(programmatic_);
    SendMessageW(ip, IPM_CLEARADDRESS, 0, 0);
}

bool Win32PageView::IsAddressBlank(ControlId id) const {
    HWND ip = ControlOf(id, ControlKind::IpAddress);
    // A missing control counts as blank.
    return !ip || SendMessageW(ip, IPM_ISBLANK, 0, 0) != 0;
}

void Win32PageView::SetDateTime(ControlId id, const DateTime& v) {
    HWND picker = ControlOf(id, ControlKind::DateTime);
    if (!picker) return;
    ProgrammaticChange guard(programmatic_);
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(v.year);
    t.wMonth = static_cast<WORD>(v.month);
    t.wDay = static_cast<WORD>(v.day);
    t.wHour = static_cast<WORD>(v.hour);
    t.wMinute = static_cast<WORD>(v.minute);
    t.wSecond = static_cast<WORD>(v.second);
    // The day of the week is computed here, since the caller's DateTime is not trusted to carry
    // one.
    t.wDayOfWeek = static_cast<WORD>(DayOfWeek(v.year, v.month, v.day));
    SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&t));
}

DateTime Win32PageView::GetDateTime(ControlId id) const {
    HWND picker = ControlOf(id, ControlKind::DateTime);
    if (!picker) return {};
    SYSTEMTIME t{};
    // When the picker has no valid time, such as an unchecked picker, a default DateTime is
    // returned.
    if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t)) != GDT_VALID) return {};
    return DateTime{t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, DayOfWeek(t.wYear, t.wMonth, t.wDay)};
}

void Win32PageView::SetDateTimeFormat(ControlId id, const std::string& format) {
    HWND picker = ControlOf(id, ControlKind::DateTime);
    if (!picker) return;
    const std::wstring f = PickerFormat(format);
    SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(f.c_str()));
}

void Win32PageView::SetProgress(ControlId id, int value, int maximum) {
    HWND bar = ControlOf(id, ControlKind::Progress);
    if (!bar) return;
    // The range runs from 0 to at least 1, and the value is clamped into it: a value of 5 with
    // maximum 0 gives range 0 to 1 and position 1.
    const int top = std::max(1, maximum);
    SendMessageW(bar, PBM_SETRANGE32, 0, top);
    SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(value, 0, top)), 0);
}

int Win32PageView::ProgressValue(ControlId id) const {
    HWND bar = ControlOf(id, ControlKind::Progress);
    return bar ? static_cast<int>(SendMessageW(bar, PBM_GETPOS, 0, 0)) : 0;
}

void Win32PageView::SetImage(ControlId id, int imageId) {
    BuiltControl* c = Find(id);
    if (!c) return;
    // Stored for any kind, but Image() reads it back only for pictures and image buttons.
    // Repainted without erasing, so there is no flicker.
    c->image = imageId;
    InvalidateRect(c->hwnd, nullptr, FALSE);
}

int Win32PageView::Image(ControlId id) const {
    const BuiltControl* c = Find(id);
    return c && (c->kind == ControlKind::Picture || c->kind == ControlKind::ImageButton) ? c->image : 0;
}

bool Win32PageView::LoadPicture(ControlId id, const std::string& path) {
    BuiltControl* c = Find(id);
    if (!c || c->kind != ControlKind::AnimatedPicture) return false;
    // The animation is drawn by the control; the file must be there and be a GIF.
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char magic[6] = {};
    DWORD got = 0;
    // Only the six-byte signature is read. GIF89a or GIF87a marks the picture loaded, and a short
    // file or any other signature clears the flag.
    const bool read = ReadFile(file, magic, sizeof magic, &got, nullptr) && got == sizeof magic;
    CloseHandle(file);
    c->pictureLoaded = read && std::string(magic, 6) == "GIF89a";
    if (!c->pictureLoaded && read && std::string(magic, 6) == "GIF87a") c->pictureLoaded = true;
    return c->pictureLoaded;
}

void Win32PageView::DrawPicture(ControlId id) {
    BuiltControl* c = Find(id);
    // Does nothing until LoadPicture succeeds. The timer is set on the control's own window, every
    // 80 ms.
    if (!c || c->kind != ControlKind::AnimatedPicture || !c->pictureLoaded) return;
    c->animating = true;
    ::SetTimer(c->hwnd, kAnimationTimer, kAnimationPeriodMs, nullptr);
    InvalidateRect(c->hwnd, nullptr, FALSE);
}

void Win32PageView::StopPicture(ControlId id) {
    BuiltControl* c = Find(id);
    if (!c || c->kind != ControlKind::AnimatedPicture) return;
    // The frame reached is kept; only the timer stops.
    c->animating = false;
    ::KillTimer(c->hwnd, kAnimationTimer);
    InvalidateRect(c->hwnd, nullptr, FALSE);
}

int Win32PageView::AddTab(ControlId id, const std::string& text) {
    HWND tabs = ControlOf(id, ControlKind::Tab);
    if (!tabs) return -1;
    ProgrammaticChange guard(programmatic_);
    std::wstring w = Wide(text);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = w.data();
    const LRESULT count = SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0);
    const LRESULT index =
        SendMessageW(tabs, TCM_INSERTITEMW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(&item));
    // The first tab added becomes the selected one.
    if (index == 0) SendMessageW(tabs, TCM_SETCURSEL, 0, 0);
    return static_cast<int>(index);
}

int Win32PageView::TabSelection(ControlId id) const {
    HWND tabs = ControlOf(id, ControlKind::Tab);
    return tabs ? static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) : -1;
}

void Win32PageView::SetTabSelection(ControlId id, int index) {
    HWND tabs = ControlOf(id, ControlKind::Tab);
    if (!tabs) return;
    ProgrammaticChange guard(programmatic_);
    // The index is passed on unchecked.
    SendMessageW(tabs, TCM_SETCURSEL, static_cast<WPARAM>(index), 0);
}

// --- timers, menu, message boxes

void Win32PageView::SetTimer(int timerId, unsigned periodMs) {
    // Setting an id again replaces its period. A period of 0 becomes 1 ms.
    timers_[timerId] = periodMs;
    ::SetTimer(root_, kTimerBase + static_cast<UINT_PTR>(timerId), std::max(1u, periodMs), nullptr);
}

void Win32PageView::KillTimer(int timerId) {
    // Only timers this view set are killed.
    if (timers_.erase(timerId)) ::KillTimer(root_, kTimerBase + static_cast<UINT_PTR>(timerId));
}

void Win32PageView::SetSystemMenu(const std::vector<MenuEntry>& entries) {
    // The menu is rebuilt wholesale, and checkable_ starts empty again.
    if (menu_) DestroyMenu(menu_);
    menu_ = CreatePopupMenu();
    checkable_.clear();
    AddMenuEntries(menu_, entries);
}

void Win32PageView::AddMenuEntries(HMENU menu, const std::vector<MenuEntry>& entries) {
    for (const MenuEntry& e : entries) {
        if (e.separator) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const std::wstring text = Wide(e.text);
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE;
        info.dwTypeData = const_cast<wchar_t*>(text.c_str());
        info.wID = static_cast<UINT>(e.command);
        info.fState = e.checked ? MFS_CHECKED : 0;
        if (!e.submenu.empty()) {
            // Submenus are built recursively and belong to their parent item, so destroying menu_
            // removes them too.
            HMENU sub = CreatePopupMenu();
            AddMenuEntries(sub, e.submenu);
            info.fMask |= MIIM_SUBMENU;
            info.hSubMenu = sub;
        }
        // Appended by position at the end, so entries keep their order.
        InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &info);
        // checkable_ records the commands shown checked; SetMenuCheck adds any command it touches.
        if (e.checked) checkable_[e.command] = true;
    }
}

void Win32PageView::SetMenuText(int command, const std::string& text) {
    if (!menu_) return;
    const std::wstring w = Wide(text);
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = const_cast<wchar_t*>(w.c_str());
    // FALSE means the item is found by its command id, including inside submenus.
    SetMenuItemInfoW(menu_, static_cast<UINT>(command), FALSE, &info);
}

void Win32PageView::SetMenuCheck(int command, bool checked) {
    if (!menu_) return;
    checkable_[command] = true;
    CheckMenuItem(menu_, static_cast<UINT>(command), MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void Win32PageView::RunSysCommand(int command) {
    // The page answers first; only commands it declines go to the host's fallback.
    if (page_->OnSysCommand(command)) return;
    if (sysFallback_) sysFallback_(command);
}

int Win32PageView::MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                              MessageIcon icon) {
    UINT flags = MB_OK;
    switch (buttons) {
        case MessageButtons::Ok:
            flags = MB_OK;
            break;
        case MessageButtons::OkCancel:
            flags = MB_OKCANCEL;
            break;
        case MessageButtons::YesNo:
            flags = MB_YESNO;
            break;
        case MessageButtons::YesNoCancel:
            flags = MB_YESNOCANCEL;
            break;
        case MessageButtons::RetryCancel:
            flags = MB_RETRYCANCEL;
            break;
        case MessageButtons::YesNoDefaultNo:
            flags = MB_YESNO | MB_DEFBUTTON2;
            break;
        case MessageButtons::OkCancelDefaultCancel:
            flags = MB_OKCANCEL | MB_DEFBUTTON2;
            break;
    }
    switch (icon) {
        case MessageIcon::Information:
            flags |= MB_ICONINFORMATION;
            break;
        case MessageIcon::Warning:
            flags |= MB_ICONWARNING;
            break;
        case MessageIcon::Error:
            flags |= MB_ICONERROR;
            break;
        case MessageIcon::Question:
            flags |= MB_ICONQUESTION;
            break;
        case MessageIcon::None:
            break;
    }
    const std::wstring wText = Wide(text);
    // An empty caption uses the application's title.
    const std::wstring wCaption = Wide(caption.empty() ? kApplicationTitle : caption);
    // Owned by the top-level ancestor, so a hosted page's message box is modal to the whole frame.
    HWND owner = GetAncestor(window_, GA_ROOT);
    const int result = MessageBoxW(owner, wText.c_str(), wCaption.c_str(), flags);
    switch (result) {
        case IDOK:
            return kIdOk;
        case IDYES:
            return kIdYes;
        case IDNO:
            return kIdNo;
        case IDRETRY:
            return kIdRetry;
        // Every other result, including IDCANCEL and a closed box, maps to cancel.
        default:
            return kIdCancel;
    }
}

}  // namespace kelvora::win
