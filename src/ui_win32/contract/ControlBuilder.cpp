/*
 * Creates the Win32 child windows for a page layout and keeps the rules that position, scale and
 * paint them. BuildControls walks the layout in template order and calls Maker::Create once per
 * control spec. Each spec becomes a BuiltControl owned by Built::controls, and its window finds
 * that object again through GWLP_USERDATA. Absolute layouts place controls at once, while flow
 * layouts only record indexes that PlaceFlow later positions through BuiltMeasure. AttachBuilt
 * stores the Built on the root window so the two own window classes can reach it via BuiltOf.
 * RescaleControls redoes sizes and fonts after a DPI change, and BackgroundOf and PaintUnderlay
 * pick panel or window colours by which frames enclose a control.
 */
#include "ui_win32/contract/ControlBuilder.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "ui_win32/images/Images.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/Text.h"
#include "ui_win32/support/WindowClass.h"

namespace kelvora::win {

namespace {

// Registered by RegisterControlClasses; StyleOf gives the frame class to group boxes and the
// picture class to still and animated pictures.
constexpr const wchar_t* kFrameClass = L"KelvoraFrame";
constexpr const wchar_t* kPictureClass = L"KelvoraPicture";
// The Built pointer is kept as a property of the root window, so any control can reach it through
// its parent. The font property exists because the frame's window procedure keeps no font of its
// own.
constexpr const wchar_t* kBuiltProperty = L"KelvoraBuilt";
constexpr const wchar_t* kFontProperty = L"KelvoraFont";
// Pixels at 96 DPI, scaled through font.Px. A combo box's window height includes this room, so
// Create, Move and RescaleControls all add it on top of the visible box height.
constexpr int kComboDropDown = 200;  // room of a combo box's open list
// PictureProc advances a control's frame only on WM_TIMER with this id.
constexpr UINT_PTR kAnimationTimer = 1;

// Decorations are pushed to the bottom of the Z order in BuildControls, below every other control.
bool IsDecoration(ControlKind kind) { return kind == ControlKind::GroupBox || kind == ControlKind::Picture; }

// GetWindowRect gives screen coordinates; mapping both corners (the RECT read as two POINTs) into
// the parent's client space gives the rect used for overlap and containment tests.
RECT RectInParent(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    MapWindowPoints(HWND_DESKTOP, GetParent(hwnd), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Null until AttachBuilt has stored the Built on the parent, which is why Scaled and DpiOf fall
// back to 96 DPI.
const Built* BuiltOf(HWND control) { return static_cast<const Built*>(GetPropW(GetParent(control), kBuiltProperty)); }

// Pixels at 96 DPI in what a control of `built` draws.
int Scaled(const Built* built, int px) { return built ? MulDiv(px, built->dpi, 96) : px; }
// Falls back to 96 so an image is drawn unscaled when no Built is attached.
int DpiOf(const Built* built) { return built ? built->dpi : 96; }

// The buffer gets one extra slot for the terminator GetWindowTextW writes, then is trimmed back.
// For "OK", length is 2, the buffer holds 3 and the result holds 2.
std::wstring WindowText(HWND hwnd) {
    const int length = GetWindowTextLengthW(hwnd);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

// For the own frame class this is answered from the font property that FrameProc keeps.
HFONT FontOf(HWND hwnd) { return reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)); }

// --- our own controls

LRESULT CALLBACK FrameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Maker::Create sets the user data only after CreateWindowExW returns, so messages handled
    // during creation see a null control.
    auto* control = reinterpret_cast<BuiltControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_NCHITTEST:
            return HTTRANSPARENT;  // clicks reach the window below
        // WM_PAINT fills the whole client area itself, so the separate erase is skipped.
        case WM_ERASEBKGND:
            return 1;
        // The font handle is only stored, not owned: it is removed on WM_DESTROY but never deleted
        // here.
        case WM_SETFONT:
            SetPropW(hwnd, kFontProperty, reinterpret_cast<HANDLE>(wParam));
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(GetPropW(hwnd, kFontProperty));
        case WM_DESTROY:
            RemovePropW(hwnd, kFontProperty);
            return 0;
        // The default procedure stores the new text; the whole frame is then invalidated so the
        // caption gap and border are redrawn to fit it.
        case WM_SETTEXT: {
            const LRESULT r = DefWindowProcW(hwnd, message, wParam, lParam);
            InvalidateRect(hwnd, nullptr, TRUE);
            return r;
        }
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            const Palette& skin = Skin();
            const std::wstring caption = WindowText(hwnd);
            HFONT font = FontOf(hwnd);
            HGDIOBJ oldFont = SelectObject(dc, font);
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            // BuildControls sets transparentFrame for a frame spanning nearly the whole template.
            // Such a frame is drawn with a hollow brush, leaving the window colour inside.
            const bool transparent = control && control->transparentFrame;
            const Built* built = BuiltOf(hwnd);
            // Everything inside a frame around the whole window is the window's.
            FillRect(dc, &r, SkinBrush(skin.window));
            RECT box = r;
            // With a caption, the border's top edge is lowered by half a text line so it runs
            // through the middle of the caption. For tmHeight 16 it moves down 8 px.
            if (!caption.empty()) box.top += metrics.tmHeight / 2;
            // The pen is made for this paint only and deleted after the old pen and brush are
            // selected back.
            HPEN pen = CreatePen(PS_SOLID, 1, skin.border);
            HGDIOBJ oldPen = SelectObject(dc, pen);
            HGDIOBJ oldBrush = SelectObject(dc, transparent ? GetStockObject(NULL_BRUSH) : SkinBrush(skin.panel));
            // Corner ellipse of 6 px at 96 DPI; at 144 DPI Scaled gives MulDiv(6, 144, 96) = 9.
            RoundRect(dc, box.left, box.top, box.right, box.bottom, Scaled(built, 6), Scaled(built, 6));
            SelectObject(dc, oldBrush);
            SelectObject(dc, oldPen);
            DeleteObject(pen);
            if (!caption.empty()) {
                SIZE size{};
                GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
                // The gap cut into the border runs from 8 to 8 + text width + 6 (scaled), and the
                // text starts at 11, leaving 3 px on each side. At 96 DPI a 50 px caption gives a
                // gap of 8..64 with text at 11..61.
                RECT text{Scaled(built, 8), 0, Scaled(built, 8) + size.cx + Scaled(built, 6), metrics.tmHeight};
                FillRect(dc, &text, SkinBrush(skin.window));
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, skin.frame);
                TextOutW(dc, Scaled(built, 11), 0, caption.c_str(), static_cast<int>(caption.size()));
            }
            SelectObject(dc, oldFont);
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// The wait animation: a ring of dots, one of them bright, turning.
void PaintAnimation(HDC dc, const RECT& r, int frame) {
    // Twelve dots on a ring whose radius is 36% of the shorter side, each dot of radius 20% of
    // that, at least 2 px. A 64x64 rect gives a radius of 23.04 and a dot of about 4.6.
    constexpr int kDots = 12;
    constexpr double kPi = 3.14159265358979323846;
    const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
    const double radius = std::min(r.right - r.left, r.bottom - r.top) * 0.36;
    const double dot = std::max(2.0, radius * 0.2);
    for (int k = 0; k < kDots; ++k) {
        const double a = 2 * kPi * k / kDots;
        // Steps since dot k was the current one, wrapped into 0..11 even when frame - k is
        // negative. With frame 3 and k 5: (-2 % 12 + 12) % 12 = 10.
        const int age = ((frame - k) % kDots + kDots) % kDots;
        // The shade rises 18 per step from 40 and stops at 230, so the current dot (age 0) gets 40
        // and the one before it (age 11) is capped at 230.
        const int shade = std::min(230, 40 + age * 18);
        // One brush per dot, made and deleted within the loop pass.
        HBRUSH brush = CreateSolidBrush(RGB(shade / 3, shade / 2 + 40, 200));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
        const double x = cx + std::cos(a) * radius, y = cy + std::sin(a) * radius;
        Ellipse(dc, static_cast<int>(x - dot), static_cast<int>(y - dot), static_cast<int>(x + dot),
                static_cast<int>(y + dot));
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
        DeleteObject(brush);
    }
}

// Same user-data arrangement as FrameProc: control can be null, and every branch checks it.
LRESULT CALLBACK PictureProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<BuiltControl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (message) {
        case WM_NCHITTEST:
            return HTTRANSPARENT;
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            // Only the counter changes; the next paint maps it onto a dot with the modulo in
            // PaintAnimation. FALSE skips the erase because WM_PAINT fills everything.
            if (control && wParam == kAnimationTimer) {
                ++control->frame;
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            RECT r;
            GetClientRect(hwnd, &r);
            const Built* built = BuiltOf(hwnd);
            // The colour of whatever frame encloses the picture, or the plain window colour when
            // the Built or the control is not yet known.
            const COLORREF back = built && control ? BackgroundOf(*built, *control) : Skin().window;
            // An animated picture shows only a filled background until animating is set.
            if (control && control->kind == ControlKind::AnimatedPicture) {
                FillRect(dc, &r, SkinBrush(back));
                if (control->animating) PaintAnimation(dc, r, control->frame);
            } else if (control && control->image) {
                // When the image cannot be drawn, the area is still filled so nothing stale shows
                // through.
                if (!DrawImage(dc, control->image, r, back, DpiOf(built))) FillRect(dc, &r, SkinBrush(back));
            } else {
                FillRect(dc, &r, SkinBrush(back));
            }
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

// --- making controls

// The address control's four fields: some versions of the control keep
// the font they were made with, which is the wrong size on a display of
// more DPI.
void SetFieldFonts(HWND address, HFONT font) {
    // Walks the address control's child windows and gives each one the same font, redrawing it.
    for (HWND field = GetWindow(address, GW_CHILD); field; field = GetWindow(field, GW_HWNDNEXT))
        SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

HFONT MakeOwnFont(const DialogFont& font, const ControlSpec::Font& f) {
    // A weight above zero is clamped into 100..900, so 1000 becomes 900; zero or below passes 0.
    const int weight = f.weight > 0 ? std::clamp(f.weight, 100, 900) : 0;
    // Without a height of its own: the dialog font's.
    if (f.heightPx <= 0)
        return DialogFont::MakeAtPixels(Wide(f.face), font.PixelHeight(), f.widthPx > 0 ? font.Px(f.widthPx) : 0,
                                        weight);
    return font.Make(Wide(f.face), f.heightPx, f.widthPx, weight);
}

// The window class and styles a control kind is created with.
struct Made {
    const wchar_t* windowClass;
    DWORD style;
    DWORD exStyle;
};

// placedSingleLine adds SS_CENTERIMAGE to labels, which centres one line of text vertically. Kinds
// outside the switch fall through to a plain STATIC.
Made StyleOf(const ControlSpec& c, bool placedSingleLine) {
    switch (c.kind) {
        case ControlKind::Label: {
            // centered wins over alignRight when both are set.
            DWORD align = c.centered ? SS_CENTER : c.alignRight ? SS_RIGHT : SS_LEFT;
            return {L"STATIC", align | SS_NOPREFIX | (placedSingleLine ? SS_CENTERIMAGE : 0u), 0};
        }
        case ControlKind::Title:
            // Titles are owner-drawn, so their parent paints them.
            return {L"STATIC", SS_OWNERDRAW | SS_NOPREFIX, 0};
        case ControlKind::Edit: {
            DWORD style = ES_AUTOHSCROLL | WS_TABSTOP;
            if (c.readOnly) style |= ES_READONLY;
            if (c.masked) style |= ES_PASSWORD;
            if (c.alignRight) style |= ES_RIGHT;
            if (c.digitsOnly) style |= ES_NUMBER;
            return {L"EDIT", style, WS_EX_CLIENTEDGE};
        }
        case ControlKind::MultiLineEdit:
            return {L"EDIT",
                    ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL | WS_TABSTOP |
                        (c.readOnly ? static_cast<DWORD>(ES_READONLY) : 0u),
                    WS_EX_CLIENTEDGE};
        case ControlKind::Button:
        case ControlKind::ImageButton:
            // Plain and image buttons are both owner-drawn.
            return {L"BUTTON", BS_OWNERDRAW | WS_TABSTOP, 0};
        case ControlKind::Check:
            return {L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, 0};
        case ControlKind::ThreeState:
            return {L"BUTTON", BS_AUTO3STATE | WS_TABSTOP, 0};
        case ControlKind::Radio:
            return {L"BUTTON", BS_AUTORADIOBUTTON | WS_TABSTOP, 0};
        case ControlKind::Combo:
            return {WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0};
        case ControlKind::EditableCombo:
            return {WC_COMBOBOXW, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP, 0};
        case ControlKind::IpAddress:
            return {WC_IPADDRESSW, WS_TABSTOP, 0};
        case ControlKind::DateTime:
            return {DATETIMEPICK_CLASSW, WS_TABSTOP, 0};
        case ControlKind::List:
            return {WC_LISTVIEWW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP, WS_EX_CLIENTEDGE};
        case ControlKind::GroupBox:
            // Group boxes use the own frame class rather than a BUTTON group box, so FrameProc
            // paints them and lets clicks pass through.
            return {kFrameClass, 0, 0};
        case ControlKind::Picture:
        case ControlKind::AnimatedPicture:
            return {kPictureClass, 0, 0};
        case ControlKind::Tab:
            return {WC_TABCONTROLW, WS_TABSTOP, 0};
        case ControlKind::Progress:
            return {PROGRESS_CLASSW, PBS_SMOOTH, 0};
    }
    return {L"STATIC", 0, 0};
}

// Creates controls into one Built. insideRadioGroup_ lists the specs that must not get WS_GROUP,
// as computed by InsideRadioGroups.
class Maker {
public:
    Maker(Built& built, HWND root, const DialogFont& font, std::set<const ControlSpec*> insideRadioGroup)
        : built_(built), root_(root), font_(font), insideRadioGroup_(std::move(insideRadioGroup)) {}

    // `at` is null for controls the flow places later and for button-row controls. The returned
    // value is the index of the new control in built.controls, which the flow layout stores.
    size_t Create(const ControlSpec& c, const RECT* at) {
        bool singleLine = true;
        // Only a placed rect can decide: it counts as one line when shorter than two line heights
        // and the caption has no newline. With a line height of 16, a 28 px rect qualifies but a
        // 32 px one does not.
        if (at)
            singleLine = (at->bottom - at->top) < 2 * font_.LineHeight() && c.caption.find('\n') == std::string::npos;
        Made made = StyleOf(c, c.kind == ControlKind::Label && singleLine);
        DWORD style = WS_CHILD | WS_CLIPSIBLINGS | made.style;
        if (!c.hidden) style |= WS_VISIBLE;
        if (c.disabled) style |= WS_DISABLED;
        // A radio button's group runs to the next one that starts a group,
        // over whatever lies between (a label before each button): the arrow
        // keys move through it as the clicks do.
        if (!insideRadioGroup_.count(&c)) style |= WS_GROUP;

        // unique_ptr keeps the BuiltControl at a fixed address while the vector grows, which the
        // raw pointer stored in GWLP_USERDATA relies on.
        auto control = std::make_unique<BuiltControl>();
        control->id = c.id;
        control->kind = c.kind;
        control->image = c.image;
        control->decoration = IsDecoration(c.kind);
        control->textColor = c.textColor;
        // minWidthDlu is kept alongside the pixel value so RescaleControls can recompute the
        // pixels at a new DPI.
        control->minWidthPx = c.minWidthDlu > 0 ? font_.X(c.minWidthDlu) : 0;
        control->minWidthDlu = c.minWidthDlu;
        control->fontSpec = c.font;
        // Only controls placed from their own dialog-unit rect remember it; RescaleControls
        // converts it again instead of scaling the old pixels.
        if (at && c.at) control->placedAt = c.at;
        control->masked = c.masked;
        // A 10x10 placeholder until the flow moves the control.
        RECT r = at ? *at : RECT{0, 0, 10, 10};
        // The address control lays its four fields out once, when it is
        // made: it is made at the size it keeps.
        if (!at && c.kind == ControlKind::IpAddress)
            r = RECT{0, 0, static_cast<LONG>(4 * (font_.Measure(L"000").cx + font_.Px(20))),
                     font_.LineHeight() + font_.Px(6)};
        int height = r.bottom - r.top;
        if (c.kind == ControlKind::Combo || c.kind == ControlKind::EditableCombo) height += font_.Px(kComboDropDown);
        // A multi-line edit needs CR LF line breaks to show them.
        std::wstring caption = Wide(c.kind == ControlKind::MultiLineEdit ? ToCrLf(c.caption) : c.caption);
        // For these kinds the spec's caption is not window text, so they start empty.
        if (c.kind == ControlKind::Combo || c.kind == ControlKind::EditableCombo || c.kind == ControlKind::IpAddress ||
            c.kind == ControlKind::DateTime || c.kind == ControlKind::List || c.kind == ControlKind::Tab ||
            c.kind == ControlKind::Progress)
            caption.clear();
        HWND hwnd = CreateWindowExW(
            made.exStyle, made.windowClass, caption.c_str(), style, r.left, r.top, r.right - r.left, height, root_,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)), GetModuleHandleW(nullptr), nullptr);
        control->hwnd = hwnd;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control.get()));

        HFONT font = c.kind == ControlKind::Title ? font_.Bold() : font_.Font();
        // A spec with its own height or face gets a font of its own. It is stored in ownFont and
        // replaced and deleted in RescaleControls.
        if (c.font.heightPx > 0 || !c.font.face.empty()) {
            control->ownFont = MakeOwnFont(font_, c.font);
            font = control->ownFont;
        }
        // FALSE: the new window is not redrawn yet.
        SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (c.kind == ControlKind::IpAddress) SetFieldFonts(hwnd, font);

        switch (c.kind) {
            case ControlKind::Combo:
            case ControlKind::EditableCombo:
                for (const auto& e : c.entries) {
                    const std::wstring w = Wide(e);
                    SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(w.c_str()));
                }
                // -1 leaves the combo with no entry selected.
                SendMessageW(hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
                // The closed box as tall as an edit box.
                SendMessageW(hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), font_.LineHeight());
                break;
            case ControlKind::List:
                SendMessageW(hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
                break;
            case ControlKind::DateTime: {
                // The format string fixes the date-time picker to a year-first date with a 24-hour
                // time and seconds.
                SendMessageW(hwnd, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(L"yyyy'-'MM'-'dd HH':'mm':'ss"));
                break;
            }
            case ControlKind::Edit:
                if (c.masked) SendMessageW(hwnd, EM_SETPASSWORDCHAR, 0x25CF, 0);
                break;
            case ControlKind::Progress:
                // Bar and background of the progress control take the skin's colours.
                SendMessageW(hwnd, PBM_SETBARCOLOR, 0, static_cast<LPARAM>(Skin().selection));
                SendMessageW(hwnd, PBM_SETBKCOLOR, 0, static_cast<LPARAM>(Skin().base));
                break;
            default:
                break;
        }
        built_.controls.push_back(std::move(control));
        // The index is the control's place in built_.controls, which matches the order Create was
        // called.
        return built_.controls.size() - 1;
    }

private:
    Built& built_;
    HWND root_;
    const DialogFont& font_;
    std::set<const ControlSpec*> insideRadioGroup_;
};

// --- flow layouts

// The height of a label's text broken into lines `width` pixels wide.
int WrappedHeight(const BuiltControl& c, int width) {
    // DT_CALCRECT only measures: the rect keeps the given width and its bottom is set to the
    // wrapped height. A width below 1 is raised to 1.
    const std::wstring text = WindowText(c.hwnd);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(c.hwnd));
    RECT r{0, 0, std::max(1, width), 0};
    DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return r.bottom - r.top;
}

// The width of a label's longest run of text without a space.
int LongestWord(const BuiltControl& c) {
    // Runs are split at space, tab and newline. Neighbouring separators make empty runs that
    // measure 0, so they never win.
    const std::wstring text = WindowText(c.hwnd);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, FontOf(c.hwnd));
    int widest = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(L" \t\n", start);
        if (end == std::wstring::npos) end = text.size();
        SIZE s{};
        if (end > start) GetTextExtentPoint32W(dc, text.data() + start, static_cast<int>(end - start), &s);
        widest = std::max<int>(widest, s.cx);
        start = end + 1;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return widest;
}

// `labelCap`: labels wider than this wrap onto more lines (0: none wraps),
// as a page narrows its columns to fit the page area.
SIZE PreferredSize(const BuiltControl& c, const DialogFont& font, int labelCap = 0) {
    // Widths are the larger of the kind's natural size and minWidthPx. Lengths written as px(n)
    // are n pixels at 96 DPI, scaled to the font's DPI.
    const int line = font.LineHeight();
    const auto px = [&](int v) { return font.Px(v); };  // pixels at 96 DPI
    auto text = [&] { return font.Measure(WindowText(c.hwnd), FontOf(c.hwnd)); };
    SIZE s{0, 0};
    switch (c.kind) {
        case ControlKind::Label:
            s = text();
            s.cx += px(2);
            // A label wraps only when it is wider than both the cap and its minimum. For a 300 px
            // label, a cap of 200, no minimum and a longest word of 120, it becomes 200 wide and
            // as tall as its text wrapped at 198 px, but at least one line.
            if (labelCap > 0 && s.cx > labelCap && s.cx > c.minWidthPx) {
                // A word cannot break: the label keeps its longest.
                const int width = std::max({labelCap, c.minWidthPx, LongestWord(c) + px(2)});
                s = {width, std::max(line, WrappedHeight(c, width - px(2)))};
            }
            break;
        case ControlKind::Title:
            s = text();
            s.cx += px(16);
            s.cy = line + px(6);
            break;
        case ControlKind::Edit:
            // An edit box is wide enough for eight digits plus 10 px.
            s = {font.Measure(L"00000000").cx + px(10), line + px(6)};
            break;
        case ControlKind::MultiLineEdit:
            s = {px(200), 4 * line + px(8)};
            break;
        case ControlKind::Button:
            s = text();
            // A button is at least 56 px wide.
            s = {std::max<LONG>(s.cx + px(24), px(56)), line + px(9)};
            break;
        case ControlKind::ImageButton:
            s = {px(60), px(24)};
            break;
        case ControlKind::Check:
        case ControlKind::ThreeState:
        case ControlKind::Radio:
            s = text();
            // A check box or radio button gets 22 px beyond its text.
            s = {s.cx + px(22), line + px(3)};
            break;
        case ControlKind::Combo:
        case ControlKind::EditableCombo: {
            LONG widest = px(40);
            // The widest entry sets the width, never less than 40 px. A negative length from
            // CB_GETLBTEXTLEN is treated as an empty entry.
            const int count = static_cast<int>(SendMessageW(c.hwnd, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < count; ++i) {
                const int length = static_cast<int>(SendMessageW(c.hwnd, CB_GETLBTEXTLEN, i, 0));
                std::wstring entry(static_cast<size_t>(std::max(0, length)) + 1, L'\0');
                SendMessageW(c.hwnd, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(entry.data()));
                entry.resize(static_cast<size_t>(std::max(0, length)));
                widest = std::max(widest, font.Measure(entry, FontOf(c.hwnd)).cx);
            }
            s = {widest + px(30), line + px(6)};
            break;
        }
        case ControlKind::IpAddress:
            s = {4 * (font.Measure(L"000").cx + px(20)), line + px(6)};  // room for three digits a field
            break;
        case ControlKind::DateTime:
            s = {font.Measure(L"0000-00-00 00:00:00").cx + px(34), line + px(6)};
            break;
        case ControlKind::List:
            s = {px(200), px(150)};
            break;
        case ControlKind::GroupBox:
            // A group box asks for no size of its own here.
            s = {0, 0};
            break;
        case ControlKind::Picture:
            s = {px(16), px(16)};
            break;
        case ControlKind::AnimatedPicture:
            s = {px(64), px(64)};
            break;
        case ControlKind::Tab:
            s = {px(200), line + px(10)};
            break;
        case ControlKind::Progress:
            s = {px(100), px(14)};
            break;
    }
    s.cx = std::max<LONG>(s.cx, c.minWidthPx);
    return s;
}

// Reads only the control's own WS_VISIBLE bit, not whether its parents are shown.
bool Visible(const BuiltControl& c) { return (GetWindowLongW(c.hwnd, GWL_STYLE) & WS_VISIBLE) != 0; }

void Move(const BuiltControl& c, int x, int y, int w, int h, int dropDown) {
    // As in Create, a combo's window height includes its open list.
    if (c.kind == ControlKind::Combo || c.kind == ControlKind::EditableCombo) h += dropDown;
    // The address control keeps the size its fields were laid out for.
    const UINT keepSize = c.kind == ControlKind::IpAddress ? SWP_NOSIZE : 0;
    SetWindowPos(c.hwnd, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | keepSize);
}

// A label of one line is centred on its row; one of several lines starts at its top.
void SetLabelLines(const BuiltControl& c, int height, int line) {
    if (c.kind != ControlKind::Label) return;
    const LONG style = GetWindowLongW(c.hwnd, GWL_STYLE);
    // At two line heights or more a label reads as several lines and drops SS_CENTERIMAGE. With a
    // line height of 16, 32 px drops it and 31 px keeps it.
    const LONG wanted = height >= 2 * line ? (style & ~SS_CENTERIMAGE) : (style | SS_CENTERIMAGE);
    if (wanted != style) SetWindowLongW(c.hwnd, GWL_STYLE, wanted);
}

// The flow's questions answered from the controls as made.
class BuiltMeasure : public flow::Measure {
public:
    // Indexes the flow passes are positions in built.controls, as returned by Maker::Create.
    BuiltMeasure(const Built& built, const DialogFont& font) : built_(built), font_(font) {}
    ControlKind Kind(size_t control) const override { return At(control).kind; }
    bool Visible(size_t control) const override { return win::Visible(At(control)); }
    flow::Size Preferred(size_t control, int labelCap) const override {
        const SIZE s = PreferredSize(At(control), font_, labelCap);
        return {static_cast<int>(s.cx), static_cast<int>(s.cy)};
    }
    int WrappedHeight(size_t control, int width) const override { return win::WrappedHeight(At(control), width); }
    bool HasCaption(size_t frame) const override { return GetWindowTextLengthW(At(frame).hwnd) > 0; }
    int LineHeight() const override { return font_.LineHeight(); }
    // The spacings grow as the dialog units do (the page area around the
    // flow is made of them), which is at most as the DPI does.
    int Scale(int px) const override { return std::min(font_.Px(px), font_.WithUnitsY(px)); }
    // The label style is set before the move, so the label is drawn at its new size with the right
    // vertical alignment.
    void Place(size_t control, const flow::Rect& r) override {
        const BuiltControl& c = At(control);
        SetLabelLines(c, r.height, font_.LineHeight());
        Move(c, r.x, r.y, r.width, r.height, font_.Px(kComboDropDown));
    }

private:
    const BuiltControl& At(size_t control) const { return *built_.controls[control]; }
    const Built& built_;
    const DialogFont& font_;
};

}  // namespace

// The static flag registers both classes once per process. The picture class copies the frame
// class's instance and cursor and changes only its procedure and name.
void RegisterControlClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSW frame{};
    frame.lpfnWndProc = FrameProc;
    frame.hInstance = GetModuleHandleW(nullptr);
    frame.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    frame.lpszClassName = kFrameClass;
    RegisterClassW(&frame);
    WNDCLASSW picture = frame;
    picture.lpfnWndProc = PictureProc;
    picture.lpszClassName = kPictureClass;
    RegisterClassW(&picture);
}

// Page windows use the default procedure only.
void RegisterPageClass() { RegisterWindowClass(kPageClass, DefWindowProcW); }

namespace {

// The controls that continue a radio group rather than start a group of
// their own: a radio button that does not start one, and whatever lies
// between it and the radio button before it.
std::set<const ControlSpec*> InsideRadioGroups(const PageLayout& layout) {
    // The same order in which BuildControls creates the controls: each group's frame, then its
    // title, then its rows, and the button row last.
    std::vector<const ControlSpec*> order;  // template order
    if (layout.absolute) {
        for (const ControlSpec& c : layout.controls) order.push_back(&c);
    } else {
        for (const LayoutColumn& column : layout.columns)
            for (const LayoutGroup& group : column.groups) {
                order.push_back(&group.frame);
                if (group.title) order.push_back(&*group.title);
                for (const LayoutRow& row : group.rows)
                    for (const ControlSpec& c : row.controls) order.push_back(&c);
            }
    }
    for (const ControlSpec& c : layout.buttonRow) order.push_back(&c);
    std::set<const ControlSpec*> inside;
    std::optional<size_t> lastRadio;
    // Each radio button that does not start a group claims everything after the previous radio
    // button up to itself. In the order [radio A, label L, radio B] with B not starting a group, L
    // and B are inside and get no WS_GROUP, while A does. The first radio button always starts a
    // group.
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i]->kind != ControlKind::Radio) continue;
        if (lastRadio && !order[i]->groupStart)
            for (size_t k = *lastRadio + 1; k <= i; ++k) inside.insert(order[k]);
        lastRadio = i;
    }
    return inside;
}

}  // namespace

Built BuildControls(const PageLayout& layout, HWND root, const DialogFont& font) {
    RegisterControlClasses();
    Built built;
    // Built keeps the DPI it was made at so RescaleControls can scale from it.
    built.dpi = font.Dpi();
    Maker maker(built, root, font, InsideRadioGroups(layout));
    if (layout.absolute) {
        // The template size is known only when both template dimensions are positive. Without it
        // no frame is made transparent.
        if (layout.widthDlu > 0 && layout.heightDlu > 0) {
            built.templateSize = {font.X(layout.widthDlu), font.Y(layout.heightDlu)};
            built.templateDlu = {layout.widthDlu, layout.heightDlu};
        }
        RECT rootRect{};
        GetClientRect(root, &rootRect);
        for (const ControlSpec& c : layout.controls) {
            // A control without its own rect is made with an empty one.
            const RECT at = c.at ? font.ToPixels(*c.at) : RECT{0, 0, 0, 0};
            const size_t index = maker.Create(c, &at);
            BuiltControl& made = *built.controls[index];
            // A frame around (nearly) everything shows its border and caption only.
            if (c.kind == ControlKind::GroupBox && built.templateSize.cx > 0 &&
                (at.right - at.left) * 10 >= built.templateSize.cx * 9)
                made.transparentFrame = true;
        }
        // Button-row controls are made unplaced even in an absolute layout.
        for (const ControlSpec& c : layout.buttonRow) maker.Create(c, nullptr);
    } else {
        // In a flow layout, the indexes of the created controls are recorded in columns, groups
        // and rows for flow::Place.
        built.flow = true;
        for (const LayoutColumn& column : layout.columns) {
            flow::Column fc;
            fc.wide = column.wide;
            for (const LayoutGroup& group : column.groups) {
                flow::Group fg;
                fg.frame = maker.Create(group.frame, nullptr);
                if (group.title) {
                    fg.title = maker.Create(*group.title, nullptr);
                    // The title is marked with groupTitle on its control.
                    built.controls[*fg.title]->groupTitle = true;
                }
                for (const LayoutRow& row : group.rows) {
                    std::vector<size_t> cells;
                    for (const ControlSpec& c : row.controls) cells.push_back(maker.Create(c, nullptr));
                    fg.rows.push_back(std::move(cells));
                }
                fc.groups.push_back(std::move(fg));
            }
            built.layout.columns.push_back(std::move(fc));
        }
        for (const ControlSpec& c : layout.buttonRow) built.layout.buttonRow.push_back(maker.Create(c, nullptr));
    }
    // Z order: the controls in template order (their tab order) above the
    // decorations, and later decorations above earlier ones.
    for (const auto& c : built.controls)
        if (!c->decoration) SetWindowPos(c->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Each call puts a window below all others, so the forward pass leaves the first control on
    // top and the last lowest. The backward pass then sinks the decorations below them, so the
    // first decoration ends at the very bottom.
    for (auto it = built.controls.rbegin(); it != built.controls.rend(); ++it)
        if ((*it)->decoration)
            SetWindowPos((*it)->hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return built;
}

void RescaleControls(Built& built, const DialogFont& font) {
    // The old DPI is kept because controls without a placed rect are scaled by new/old.
    const int oldDpi = built.dpi;
    built.dpi = font.Dpi();
    if (built.templateDlu.cx > 0) built.templateSize = {font.X(built.templateDlu.cx), font.Y(built.templateDlu.cy)};
    for (const auto& c : built.controls) {
        c->minWidthPx = c->minWidthDlu > 0 ? font.X(c->minWidthDlu) : 0;
        HFONT next = c->kind == ControlKind::Title ? font.Bold() : font.Font();
        HFONT old = c->ownFont;
        // A control with its own font gets a new one made from its stored spec; the old handle is
        // deleted only after the new font is set.
        if (old) next = c->ownFont = MakeOwnFont(font, c->fontSpec);
        RECT r{};
        // Controls placed from dialog units are converted again, while others are scaled in
        // proportion. A left of 100 going from 96 to 144 DPI becomes MulDiv(100, 144, 96) = 150.
        if (c->placedAt) {
            r = font.ToPixels(*c->placedAt);
        } else {
            // Until the flow places it again: where it was, at the new scale.
            r = RectInParent(c->hwnd);
            r = RECT{MulDiv(r.left, built.dpi, oldDpi), MulDiv(r.top, built.dpi, oldDpi),
                     MulDiv(r.right, built.dpi, oldDpi), MulDiv(r.bottom, built.dpi, oldDpi)};
            // The address control takes its fixed size at the new font, as Create gives it.
            if (c->kind == ControlKind::IpAddress) {
                r.right = r.left + 4 * (font.Measure(L"000").cx + font.Px(20));
                r.bottom = r.top + font.LineHeight() + font.Px(6);
            }
        }
        // The address control lays its fields out as it takes a font: its size first.
        const int height =
            r.bottom - r.top +
            (c->kind == ControlKind::Combo || c->kind == ControlKind::EditableCombo ? font.Px(kComboDropDown) : 0);
        // Moving and resizing happen before WM_SETFONT, and the Z order is left alone.
        SetWindowPos(c->hwnd, nullptr, r.left, r.top, r.right - r.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(c->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(next), TRUE);
        if (c->kind == ControlKind::IpAddress) SetFieldFonts(c->hwnd, next);
        if (c->kind == ControlKind::Combo || c->kind == ControlKind::EditableCombo)
            SendMessageW(c->hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), font.LineHeight());
        // The old own font is deleted only after the control has the new one.
        if (old) DeleteObject(old);
    }
}

// Returns the size the flow took at the given width, as flow::Place reports it.
SIZE PlaceFlow(const Built& built, const DialogFont& font, int availableWidth) {
    BuiltMeasure measure(built, font);
    const flow::Size size = flow::Place(built.layout, measure, availableWidth);
    return SIZE{size.width, size.height};
}

// A control whose centre lies inside a visible, non-transparent group box other than itself sits
// on the panel colour; otherwise it sits on the window colour. The first such frame found decides.
COLORREF BackgroundOf(const Built& built, const BuiltControl& control) {
    const RECT r = RectInParent(control.hwnd);
    const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    for (const auto& c : built.controls) {
        if (c.get() == &control || c->kind != ControlKind::GroupBox || c->transparentFrame || !Visible(*c)) continue;
        const RECT f = RectInParent(c->hwnd);
        if (PtInRect(&f, centre)) return Skin().panel;
    }
    return Skin().window;
}

// Fills the control's own coordinate space with its background, then draws every visible still
// picture with an image that overlaps it, shifted into those coordinates. This reproduces what
// lies beneath the control.
void PaintUnderlay(const Built& built, const BuiltControl& control, HDC dc) {
    const RECT r = RectInParent(control.hwnd);
    const RECT local{0, 0, r.right - r.left, r.bottom - r.top};
    const COLORREF back = BackgroundOf(built, control);
    FillRect(dc, &local, SkinBrush(back));
    for (const auto& c : built.controls) {
        if (c.get() == &control || c->kind != ControlKind::Picture || !c->image || !Visible(*c)) continue;
        const RECT p = RectInParent(c->hwnd);
        RECT overlap;
        if (!IntersectRect(&overlap, &p, &r)) continue;
        const RECT shifted{p.left - r.left, p.top - r.top, p.right - r.left, p.bottom - r.top};
        DrawImage(dc, c->image, shifted, back, built.dpi);
    }
}

// Controls are children of the root, so BuiltOf finds this property from any of them. The Built
// must stay alive while attached; null removes the property.
void AttachBuilt(HWND root, const Built* built) {
    if (built)
        SetPropW(root, kBuiltProperty, const_cast<Built*>(built));
    else
        RemovePropW(root, kBuiltProperty);
}

}  // namespace kelvora::win
