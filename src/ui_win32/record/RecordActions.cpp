/*
 * Carries out the record menu's commands on Win32: it adds four entries to a menu, hands a chosen
 * command to the flow, and answers the flow's requests with the platform's message boxes and file
 * dialogs or with small windows of its own. Each such window is a RecordWindow: controls are
 * placed top to bottom at a running y, then Fit sizes and centres it, and Run spins a nested loop
 * until onCommand accepts an id. FillList fills the list views of the compare and results windows
 * and tells the window which rows custom draw should colour. Progress keeps one window open from
 * BeginProgress through StepProgress to EndProgress; a Cancel press is only recorded and is read
 * at the next step.
 */
#include "ui_win32/record/RecordActions.h"

#include <algorithm>

#include "pages/contract/PageView.h"
#include "ui_win32/skin/Skin.h"
#include "ui_win32/support/FileDialog.h"
#include "ui_win32/support/Text.h"
#include "ui_win32/support/WindowClass.h"

namespace kelvora::win {

namespace {

// The class name every RecordWindow is created with; each construction passes it with Proc to
// RegisterWindowClass.
constexpr const wchar_t* kRecordClass = L"KelvoraRecord";
constexpr int kMargin = 12;
constexpr int kGap = 8;  // both at 96 DPI
// A differing row's background (as the Qt window marks it).
constexpr COLORREF kMarked = RGB(255, 226, 196);

// Size helpers for rectangles given as edges.
int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// One of the record's windows: controls placed top to bottom, a modal loop,
// and what a click means. Its window procedure finds it in GWLP_USERDATA.
class RecordWindow {
public:
    // The window is created without WS_VISIBLE at a height of 100 and is resized later by Fit.
    // `this` is stored only after CreateWindowExW returns, so messages sent during creation find
    // no object and Proc hands them to DefWindowProcW.
    RecordWindow(HWND owner, const DialogFont& font, const std::string& title, int width)
        : owner_(owner), font_(font), width_(width) {
        RegisterWindowClass(kRecordClass, Proc);
        hwnd_ = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kRecordClass, Wide(title).c_str(),
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, 0, 0, width, 100, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        y_ = font_.Px(kMargin);
    }
    // The owner is re-enabled before the window is destroyed so activation can go back to it, and
    // only if Open disabled it. The user data is cleared first so messages sent during destruction
    // no longer reach this object.
    ~RecordWindow() {
        if (disabledOwner_) EnableWindow(owner_, TRUE);
        SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        DestroyWindow(hwnd_);
        if (owner_) SetActiveWindow(owner_);
    }
    RecordWindow(const RecordWindow&) = delete;
    RecordWindow& operator=(const RecordWindow&) = delete;

    HWND Handle() const { return hwnd_; }
    // The room between the side margins: a width of 900 with Px(kMargin) = 12 leaves 876.
    int Inner() const { return width_ - 2 * font_.Px(kMargin); }
    int Top() const { return y_; }
    // Takes pixels as given; callers scale them first where they need to.
    void Skip(int pixels) { y_ += pixels; }

    // The height `text` takes wrapped to `width`.
    int TextHeight(const std::wstring& text, int width) const {
        // Measures in a DC of this window with the dialog font selected. DT_CALCRECT only moves
        // r's bottom for the wrapped text. The result is at least one line, so an empty text still
        // takes a row.
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, font_.Font());
        RECT r{0, 0, width, 0};
        DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        return std::max<int>(Height(r), font_.LineHeight());
    }

    // Every control is a visible child whose id travels as its menu handle, so WM_COMMAND and
    // WM_NOTIFY carry it. Each control gets the dialog font.
    HWND Add(const wchar_t* cls, const std::wstring& text, DWORD style, int id, int x, int y, int w, int h,
             DWORD exStyle = 0) {
        HWND c = CreateWindowExW(exStyle, cls, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, w, h, hwnd_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
        SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Font()), TRUE);
        return c;
    }
    // A wrapped text across the window.
    HWND Label(const std::string& text, int id = -1) {
        const std::wstring w = Wide(text);
        const int h = TextHeight(w, Inner());
        // Placed at the running top across the inner width; y_ then moves past the text and a gap.
        HWND c = Add(L"STATIC", w, SS_LEFT | SS_NOPREFIX, id, font_.Px(kMargin), y_, Inner(), h);
        y_ += h + font_.Px(kGap);
        return c;
    }
    HWND Check(const std::string& text, int id, bool enabled) {
        // A fixed row height; the small Px(2) gap keeps a run of boxes together.
        const int h = font_.Y(10);
        HWND c = Add(L"BUTTON", Wide(text), BS_AUTOCHECKBOX | WS_TABSTOP, id, font_.Px(kMargin), y_, Inner(), h);
        EnableWindow(c, enabled);
        y_ += h + font_.Px(2);
        return c;
    }
    HWND List(int height) {
        // Always takes the id kList, the only id OnMessage answers custom draw for, so marked rows
        // are coloured in this list view alone.
        HWND c = Add(WC_LISTVIEWW, L"", LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | WS_TABSTOP | WS_BORDER,
                     RecordActions::kList, font_.Px(kMargin), y_, Inner(), height);
        SendMessageW(c, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP);
        y_ += height + font_.Px(kGap);
        return c;
    }
    // A row of buttons at the right; `defaultId` is pressed by Enter.
    void Buttons(const std::vector<std::pair<int, std::string>>& buttons, int defaultId) {
        // Each button is at least font_.X(50) wide, or its text plus 24 px. `total` counts a gap
        // after every button, so one gap is added back at the start. Buttons of 75 and 90 with a
        // gap of 8 give total 181 and x = width - 185, so the last one ends at width - 12, on the
        // margin.
        const int h = font_.Y(14);
        std::vector<int> widths;
        int total = 0;
        for (const auto& [id, text] : buttons) {
            widths.push_back(std::max<int>(font_.X(50), font_.Measure(Wide(text)).cx + font_.Px(24)));
            total += widths.back() + font_.Px(kGap);
        }
        int x = width_ - font_.Px(kMargin) - total + font_.Px(kGap);
        for (size_t i = 0; i < buttons.size(); ++i) {
            const bool isDefault = buttons[i].first == defaultId;
            HWND b =
                Add(L"BUTTON", Wide(buttons[i].second), WS_TABSTOP | (isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON),
                    buttons[i].first, x, y_ + font_.Px(kGap) / 2, widths[i], h);
            // The default button takes the focus when the window opens.
            if (isDefault) focus_ = b;
            x += widths[i] + font_.Px(kGap);
        }
        defaultId_ = defaultId;
        // The row sits half a gap below y_, and y_ moves down past it by its height and another
        // half gap.
        y_ += h + font_.Px(kGap) / 2;
    }

    // Sizes the window to what was placed and centres it over the owner.
    void Fit() {
        // The client height is what was placed plus a bottom margin; AdjustWindowRectEx adds the
        // caption and borders of this style.
        RECT frame{0, 0, width_, y_ + font_.Px(kMargin)};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
        RECT over{};
        if (owner_)
            GetWindowRect(owner_, &over);
        else
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &over, 0);
        // Centred over the owner's window, or over the work area without an owner; max(0, ...)
        // keeps a window larger than its owner at the owner's left and top instead of further out.
        SetWindowPos(hwnd_, nullptr, over.left + std::max(0, (Width(over) - Width(frame)) / 2),
                     over.top + std::max(0, (Height(over) - Height(frame)) / 2), Width(frame), Height(frame),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // What a command means: return true to end the window with it.
    std::function<bool(int id)> onCommand;
    // Rows drawn as differing in the list view.
    std::vector<bool> marked;

    // Shows the window (the owner disabled) without waiting.
    void Open() {
        // The owner is disabled only when it was enabled, and that is remembered, so a window
        // opened over an already disabled owner leaves it disabled when it ends.
        Fit();
        if (owner_ && IsWindowEnabled(owner_)) {
            EnableWindow(owner_, FALSE);
            disabledOwner_ = true;
        }
        ShowWindow(hwnd_, SW_SHOW);
        UpdateWindow(hwnd_);
        if (focus_) SetFocus(focus_);
    }
    // Shows the window and runs its loop until a command ends it; the id.
    int Run(const std::function<void(HWND)>& shown) {
        // `shown` runs after the window is visible, before the loop.
        Open();
        if (shown) shown(hwnd_);
        MSG msg;
        while (!ended_) {
            const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
            // GetMessageW gives 0 on WM_QUIT and -1 on failure. The quit is posted again so the
            // application's own loop also sees it and ends; result_ then keeps its default
            // IDCANCEL.
            if (got <= 0) {
                PostQuitMessage(static_cast<int>(msg.wParam));  // the outer loop ends too
                break;
            }
            Dispatch(msg);
        }
        return result_;
    }
    // Runs what is queued now (a window without a loop of its own: the progress).
    void Pump() {
        MSG msg;
        // Handles only what is already queued and never waits, so work between steps keeps the
        // window painted and its Cancel button answered.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            Dispatch(msg);
        }
    }
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

private:
    void Dispatch(MSG& msg) {
        // IsDialogMessageW gives Tab between controls and turns Enter and Escape into IDOK and
        // IDCANCEL commands.
        if (IsDialogMessageW(hwnd_, &msg)) return;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    void Command(int id) {
        // Enter presses the default button; Escape and the close box are Cancel.
        if (id == IDOK && defaultId_ != IDOK && defaultId_ != 0) id = defaultId_;
        // Without onCommand only OK and Cancel end the window. When onCommand returns false the
        // window stays open and result_ is unchanged.
        if (onCommand ? onCommand(id) : (id == IDOK || id == IDCANCEL)) {
            ended_ = true;
            result_ = id;
        }
    }
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        switch (message) {
            case WM_COMMAND:
                // Button clicks and commands carrying no control handle are taken. Other
                // notifications, such as an edit's changes, are ignored.
                if (HIWORD(wParam) == BN_CLICKED || lParam == 0) Command(LOWORD(wParam));
                return 0;
            case WM_CLOSE:
                // The close box goes through Command like Cancel, so onCommand can refuse it; the
                // progress window only notes it as a cancel.
                Command(IDCANCEL);
                return 0;
            case WM_ERASEBKGND: {
                RECT r;
                GetClientRect(hwnd_, &r);
                // Painted in the skin's window colour; returning 1 tells Windows the background is
                // done.
                FillRect(reinterpret_cast<HDC>(wParam), &r, SkinBrush(Skin().window));
                return 1;
            }
            case WM_CTLCOLORSTATIC:
            case WM_CTLCOLORBTN: {
                // Static texts and buttons take the skin's colours, and the brush returned fills
                // their background to match.
                HDC dc = reinterpret_cast<HDC>(wParam);
                SetTextColor(dc, Skin().text);
                SetBkColor(dc, Skin().window);
                return reinterpret_cast<LRESULT>(SkinBrush(Skin().window));
            }
            case WM_NOTIFY: {
                auto* header = reinterpret_cast<NMHDR*>(lParam);
                // Only the list with id kList is custom drawn. Pre-paint asks for a notice per
                // item; each item then gets the marked colours when its row is flagged.
                if (header->idFrom == static_cast<UINT_PTR>(RecordActions::kList) && header->code == NM_CUSTOMDRAW) {
                    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(lParam);
                    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
                    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                        // For a list view item, dwItemSpec is the row index; rows past `marked`
                        // are drawn as usual.
                        const size_t row = draw->nmcd.dwItemSpec;
                        if (row < marked.size() && marked[row]) {
                            draw->clrTextBk = kMarked;
                            draw->clrText = RGB(0, 0, 0);
                        }
                        return CDRF_DODEFAULT;
                    }
                }
                return 0;
            }
            default:
                return DefWindowProcW(hwnd_, message, wParam, lParam);
        }
    }
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        // Null before the constructor stores the object and after the destructor clears it.
        auto* self = reinterpret_cast<RecordWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
        return self->OnMessage(message, wParam, lParam);
    }

    HWND owner_;
    const DialogFont& font_;
    HWND hwnd_ = nullptr;
    HWND focus_ = nullptr;
    int width_;
    // The top of the next control, in client pixels.
    int y_ = 0;
    int defaultId_ = IDOK;
    bool ended_ = false;
    bool disabledOwner_ = false;
    // Stays IDCANCEL unless a command ends the window.
    int result_ = IDCANCEL;
};

// Fills a list view with the table: columns as wide as their texts (the
// values share what is left), the rows, the marked ones known to the window.
void FillList(RecordWindow& window, const DialogFont& font, HWND list, const RecordTable& table) {
    // Redraw is off while the list is rebuilt; it is switched on and the list invalidated at the
    // end.
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    SendMessageW(list, LVM_DELETEALLITEMS, 0, 0);
    // Deleting column 0 until it fails removes all the columns.
    while (SendMessageW(list, LVM_DELETECOLUMN, 0, 0)) {
    }
    for (size_t c = 0; c < table.headings.size(); ++c) {
        const std::wstring text = Wide(table.headings[c]);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        column.pszText = const_cast<wchar_t*>(text.c_str());
        column.cx = font.Px(80);
        column.iSubItem = static_cast<int>(c);
        SendMessageW(list, LVM_INSERTCOLUMNW, c, reinterpret_cast<LPARAM>(&column));
    }
    // The first cell of a row inserts the item and later cells set its subitems; a short row
    // leaves its remaining cells blank.
    for (size_t r = 0; r < table.rows.size(); ++r) {
        for (size_t c = 0; c < table.rows[r].size(); ++c) {
            const std::wstring text = Wide(table.rows[r][c]);
            LVITEMW item{};
            item.mask = LVIF_TEXT;
            item.iItem = static_cast<int>(r);
            item.iSubItem = static_cast<int>(c);
            item.pszText = const_cast<wchar_t*>(text.c_str());
            SendMessageW(list, c == 0 ? LVM_INSERTITEMW : LVM_SETITEMTEXTW, r, reinterpret_cast<LPARAM>(&item));
        }
    }
    // The window keeps a copy so custom draw colours the rows of the table shown now.
    window.marked = table.marked;
    // Each column as wide as its widest text (the list view's own
    // measure leaves headings cut short).
    const size_t columns = table.headings.size();
    std::vector<int> widths(columns, 0);
    for (size_t c = 0; c < columns; ++c) {
        // Headings get 20 px of padding and cells 16 px.
        widths[c] = font.Measure(Wide(table.headings[c])).cx + font.Px(20);
        for (const auto& row : table.rows)
            if (c < row.size()) widths[c] = std::max<int>(widths[c], font.Measure(Wide(row[c])).cx + font.Px(16));
    }
    RECT client{};
    GetClientRect(list, &client);
    // Room for a vertical scroll bar is kept whether one appears or not.
    const int room = Width(client) - GetSystemMetrics(SM_CXVSCROLL);
    // Only the last two columns change; the others keep their measured widths. With room 876 and
    // the others taking 300, left = 576: columns of 150 and 200 fit, so the last becomes 426.
    // Values of 100 and 1000 do not fit: half = 288, the second keeps 100, the last gets 476.
    // Values of 400 and 500 both become 288.
    if (columns >= 2) {
        int fixed = 0;
        for (size_t c = 0; c + 2 < columns; ++c) fixed += widths[c];
        int& second = widths[columns - 2];
        int& last = widths[columns - 1];
        const int left = room - fixed;
        if (second + last <= left) {
            last = left - second;  // the last column takes the rest
        } else {
            // Long values (a meter table's registers) do not push the other
            // side out of sight: the two share what the others leave, the
            // narrower one whole when it fits in half.
            const int half = std::max(80, left / 2);
            if (second <= half)
                last = std::max(80, left - second);
            else if (last <= half)
                second = std::max(80, left - last);
            else
                second = last = half;
        }
    }
    // The computed widths are applied to each column.
    for (size_t c = 0; c < columns; ++c) SendMessageW(list, LVM_SETCOLUMNWIDTH, c, widths[c]);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

// Copies the choice's fields into the file dialog's form in the same order.
FileDialogChoice DialogChoice(const FileChoice& c) { return {c.title, c.suggestedName, c.filterName, c.pattern}; }

}  // namespace

std::string SystemRecordFiles::ChooseToOpen(HWND owner, const FileChoice& choice) {
    return AskForOpenPath(owner, DialogChoice(choice));
}

std::string SystemRecordFiles::ChooseToSave(HWND owner, const FileChoice& choice) {
    return AskForSavePath(owner, DialogChoice(choice));
}

void SystemRecordFiles::Open(HWND owner, const std::string& path) {
    // Opens the file with the program the shell has for it; the result is not checked.
    ShellExecuteW(owner, L"open", Wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// The progress window and its controls, which live between BeginProgress and EndProgress;
// `cancelled` is set by the window's command handler and read by StepProgress.
struct RecordActions::Progress {
    std::unique_ptr<RecordWindow> window;
    HWND bar = nullptr;
    HWND label = nullptr;
    bool cancelled = false;
};

RecordActions::RecordActions(HWND owner, PageContext& context, const DialogFont& font)
    : owner_(owner), font_(font), flow_(context, *this), files_(std::make_unique<SystemRecordFiles>()) {}

RecordActions::~RecordActions() = default;

void RecordActions::AddTo(HMENU menu) {
    if (!menu) return;
    // Command ids are matched to RecordMenu entries by position; the loop stops at the shorter of
    // the two.
    const int commands[] = {kSnapshotCommand, kCompareCommand, kRestoreCommand, kReportCommand};
    const auto& entries = RecordMenu();
    for (size_t i = 0; i < entries.size() && i < std::size(commands); ++i) {
        const UINT id = static_cast<UINT>(commands[i]);
        const std::wstring text = Wide(entries[i].In(flow_.Chinese()));
        // GetMenuState returns -1 for an id not in the menu: the first call appends the entries,
        // with a separator before the first one, and later calls relabel them.
        if (GetMenuState(menu, id, MF_BYCOMMAND) == static_cast<UINT>(-1)) {
            if (i == 0) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            AppendMenuW(menu, MF_STRING, id, text.c_str());
        } else {
            // The language can change while the window is open.
            ModifyMenuW(menu, id, MF_BYCOMMAND | MF_STRING, id, text.c_str());
        }
    }
}

// True when the command was one of the record commands.
bool RecordActions::OnCommand(int command) {
    switch (command) {
        case kSnapshotCommand:
            flow_.Run(RecordAction::kSnapshot);
            return true;
        case kCompareCommand:
            flow_.Run(RecordAction::kCompare);
            return true;
        case kRestoreCommand:
            flow_.Run(RecordAction::kRestore);
            return true;
        case kReportCommand:
            flow_.Run(RecordAction::kReport);
            return true;
        default:
            return false;
    }
}

void RecordActions::Shown(HWND window, const std::string& kind) const {
    // An optional hook that gets each record window as it is shown, with its kind.
    if (shown_) shown_(window, kind);
}

std::string RecordActions::ChooseFileToOpen(const FileChoice& choice) { return files_->ChooseToOpen(owner_, choice); }

std::string RecordActions::ChooseFileToSave(const FileChoice& choice) { return files_->ChooseToSave(owner_, choice); }

void RecordActions::OpenDocument(const std::string& path) { files_->Open(owner_, path); }

void RecordActions::Warn(const std::string& text) {
    MessageBoxW(owner_, Wide(text).c_str(), Wide(kApplicationTitle).c_str(), MB_OK | MB_ICONWARNING);
}

void RecordActions::Inform(const std::string& text) {
    MessageBoxW(owner_, Wide(text).c_str(), Wide(kApplicationTitle).c_str(), MB_OK | MB_ICONINFORMATION);
}

int RecordActions::Ask(const RecordQuestion& question) {
    if (question.yesNo) {
        // The platform's box, No the default: it guards a write.
        const UINT flags =
            MB_YESNO | MB_ICONQUESTION | (question.defaultButton == kAnswerYes ? MB_DEFBUTTON1 : MB_DEFBUTTON2);
        const int answer = MessageBoxW(owner_, Wide(question.text).c_str(), Wide(question.title).c_str(), flags);
        return answer == IDYES ? kAnswerYes : kAnswerNo;
    }
    const int count = static_cast<int>(question.buttons.size());
    // Escape and the close box give the cancel button's index, or the last button's when none is
    // set: with three buttons and cancelButton -1, Cancel answers 2.
    const int cancel = question.cancelButton >= 0 ? question.cancelButton : count - 1;
    RecordWindow window(owner_, font_, question.title, font_.X(260));
    window.Label(question.text);
    std::vector<std::pair<int, std::string>> buttons;
    // Button ids start at kFirstChoice, so subtracting it turns the ending id back into a button
    // index.
    for (int i = 0; i < count; ++i) buttons.emplace_back(kFirstChoice + i, question.buttons[static_cast<size_t>(i)]);
    window.Buttons(buttons, kFirstChoice + question.defaultButton);
    // Only Cancel or one of this question's buttons ends the window.
    window.onCommand = [count](int id) { return id == IDCANCEL || (id >= kFirstChoice && id < kFirstChoice + count); };
    const int id = window.Run([this](HWND w) { Shown(w, "ask"); });
    return id == IDCANCEL ? cancel : id - kFirstChoice;
}

void RecordActions::BeginProgress(const std::string& label, const std::string& cancel, size_t total) {
    progress_ = std::make_unique<Progress>();
    progress_->window = std::make_unique<RecordWindow>(owner_, font_, kApplicationTitle, font_.X(240));
    RecordWindow& w = *progress_->window;
    progress_->label = w.Label(label, kProgressLabel);
    progress_->bar = w.Add(PROGRESS_CLASSW, L"", 0, kProgressBar, font_.Px(kMargin), w.Top(), w.Inner(), font_.Y(10));
    // A range of at least 1, so a total of 0 does not give an empty range.
    SendMessageW(progress_->bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max<size_t>(total, 1)));
    w.Skip(font_.Y(10) + font_.Px(kGap));
    w.Buttons({{IDCANCEL, cancel}}, IDCANCEL);
    Progress* p = progress_.get();
    // Cancel only sets the flag; the window stays open until the work calls EndProgress.
    w.onCommand = [p](int id) {
        if (id == IDCANCEL) p->cancelled = true;
        return false;  // the work ends the window, between groups
    };
    // Open rather than Run: the call returns at once and the window lives in progress_.
    w.Open();
    Shown(w.Handle(), "progress");
    // Handles what is queued so the window paints before the work starts.
    w.Pump();
}

bool RecordActions::StepProgress(size_t done, size_t total, const std::string& label) {
    // Without an open progress window every step counts as not cancelled.
    if (!progress_) return true;
    // The range is set again at each step because the total can change between steps.
    SendMessageW(progress_->bar, PBM_SETRANGE32, 0, static_cast<LPARAM>(std::max<size_t>(total, 1)));
    SendMessageW(progress_->bar, PBM_SETPOS, done, 0);
    if (!label.empty()) SetWindowTextW(progress_->label, Wide(label).c_str());
    progress_->window->Pump();
    // False once Cancel was pressed; the caller decides when to stop.
    return !progress_->cancelled;
}

// Destroying the window re-enables the owner if it was disabled.
void RecordActions::EndProgress() { progress_.reset(); }

void RecordActions::ShowCompare(const CompareContent& compare) {
    RecordWindow window(owner_, font_, compare.title, font_.Px(900));
    // The window opens on table(false); the check box switches between table(false) and
    // table(true).
    const RecordTable first = compare.table(false);
    HWND summary = window.Label(first.summary, kSummary);
    window.Check(compare.showAllText, kShowAll, true);
    window.Skip(kGap);
    HWND list = window.List(font_.Px(420));
    FillList(window, font_, list, first);
    window.Buttons({{IDCANCEL, flow_.T("Close", "关闭")}}, IDCANCEL);
    // Captures locals by reference, which holds because Run returns before they go.
    window.onCommand = [&](int id) {
        if (id == kShowAll) {
            // An auto check box has already toggled itself when its click arrives, so this reads
            // the new state.
            const bool all = SendMessageW(GetDlgItem(window.Handle(), kShowAll), BM_GETCHECK, 0, 0) == BST_CHECKED;
            const RecordTable table = compare.table(all);
            SetWindowTextW(summary, Wide(table.summary).c_str());
            FillList(window, font_, list, table);
            return false;
        }
        return id == IDCANCEL || id == IDOK;
    };
    window.Run([this](HWND w) { Shown(w, "compare"); });
}

std::optional<std::vector<std::string>> RecordActions::ChooseGroups(const GroupChoice& choice) {
    RecordWindow window(owner_, font_, choice.title, font_.X(280));
    window.Label(choice.prompt);
    std::vector<HWND> boxes;
    // Boxes take ids from kFirstChoice. No onCommand is set, so their clicks never end the window;
    // only OK and Cancel do.
    for (size_t i = 0; i < choice.items.size(); ++i)
        boxes.push_back(
            window.Check(choice.items[i].text, kFirstChoice + static_cast<int>(i), choice.items[i].enabled));
    window.Skip(kGap);
    window.Buttons({{IDOK, "OK"}, {IDCANCEL, flow_.T("Cancel", "取消")}}, IDOK);
    // Anything but OK, including a quit, gives no answer.
    if (window.Run([this](HWND w) { Shown(w, "groups"); }) != IDOK) return std::nullopt;
    std::vector<std::string> chosen;
    // Names come in item order; none ticked gives an empty list, not nullopt.
    for (size_t i = 0; i < boxes.size(); ++i)
        if (SendMessageW(boxes[i], BM_GETCHECK, 0, 0) == BST_CHECKED) chosen.push_back(choice.items[i].name);
    return chosen;
}

void RecordActions::ShowResults(const RecordTable& results) {
    RecordWindow window(owner_, font_, results.title, font_.Px(720));
    HWND list = window.List(font_.Px(300));
    FillList(window, font_, list, results);
    window.Buttons({{IDCANCEL, flow_.T("Close", "关闭")}}, IDCANCEL);
    window.Run([this](HWND w) { Shown(w, "results"); });
}

std::optional<std::vector<std::string>> RecordActions::AskCover(const CoverForm& form) {
    RecordWindow window(owner_, font_, form.title, font_.X(300));
    window.Label(form.prompt);
    int labelWidth = 0;
    // The label column is as wide as the widest label plus a gap; the edits take the rest of the
    // inner width.
    for (const CoverFormField& f : form.fields)
        labelWidth = std::max<int>(labelWidth, font_.Measure(Wide(f.label)).cx + font_.Px(kGap));
    std::vector<HWND> edits;
    const int rowHeight = font_.Y(12);
    for (size_t i = 0; i < form.fields.size(); ++i) {
        // Each label and its edit share the same top.
        const int y = window.Top();
        window.Add(L"STATIC", Wide(form.fields[i].label), SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE, -1, font_.Px(kMargin),
                   y, labelWidth, rowHeight);
        edits.push_back(window.Add(L"EDIT", Wide(form.fields[i].value), ES_AUTOHSCROLL | WS_TABSTOP,
                                   kFirstChoice + static_cast<int>(i), font_.Px(kMargin) + labelWidth, y,
                                   window.Inner() - labelWidth, rowHeight, WS_EX_CLIENTEDGE));
        window.Skip(rowHeight + font_.Px(4));
    }
    window.Skip(kGap);
    window.Buttons({{IDOK, "OK"}, {IDCANCEL, flow_.T("Cancel", "取消")}}, IDOK);
    if (window.Run([this](HWND w) { Shown(w, "cover"); }) != IDOK) return std::nullopt;
    std::vector<std::string> answers;
    // Answers come in field order. Each text is read with room for its terminator, then trimmed to
    // its length.
    for (HWND edit : edits) {
        const int length = GetWindowTextLengthW(edit);
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        GetWindowTextW(edit, text.data(), length + 1);
        text.resize(static_cast<size_t>(length));
        answers.push_back(Narrow(text));
    }
    return answers;
}

}  // namespace kelvora::win
