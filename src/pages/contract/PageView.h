#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvora {

// Controls are addressed by the numeric ids of the page's template.
using ControlId = int;
// SetFocus target meaning the window itself rather than one of its controls.
constexpr ControlId kWindowItself = 0;

// Check-box states, as the controls report them.
enum CheckState : int { kUnchecked = 0, kChecked = 1, kIndeterminate = 2 };

// Dialog and message-box results, numbered like the platform's button ids so
// that the buttons 1 (OK) and 2 (Cancel) of a template end a dialog with them.
enum DialogResult : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

// The ...DefaultNo / ...DefaultCancel sets start with the refusing button
// focused: Enter or Space on a question that changes the logger answers No.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, YesNoDefaultNo, OkCancelDefaultCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };

// Title of message boxes that do not name their own.
inline constexpr const char* kApplicationTitle = "Kelvora";

// What a control reports to its page.
enum class Notify {
    Clicked,           // buttons, check boxes, radio buttons, image buttons
    Changed,           // edit text, IPv4 field, date-time value: typed by the user, never by SetText
    SelectionChanged,  // combo box, list row, tab
    DoubleClicked,     // list row
    FocusLost,         // edit boxes
};

// A local date and time as a date-time picker holds it.
struct DateTime {
    int year = 0, month = 0, day = 0;  // month 1..12, day 1..31
    int hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0;  // 0 = Sunday
    bool operator==(const DateTime&) const = default;
};

// An entry of a window's system menu; a non-empty submenu makes it a pop-up.
struct MenuEntry {
    int command = 0;
    std::string text;
    bool separator = false;
    bool checked = false;
    std::vector<MenuEntry> submenu;
};

// System-menu commands of the platform (the low four bits are ignored).
constexpr int kScMinimize = 0xF020;
constexpr int kScMaximize = 0xF030;
constexpr int kScClose = 0xF060;

// Width that sizes a list column to its header text.
constexpr int kListAutoSizeUseHeader = -2;

// A page's window as its presenter sees it. ui/ implements it with Qt
// widgets; tests implement it in memory. Every call addresses a control of
// the page's layout by id; an id the layout does not have is ignored (and the
// test fake records it), like a dialog item that does not exist.
class PageView {
public:
    virtual ~PageView() = default;

    // --- the window as a whole
    virtual void SetTitle(const std::string& title) = 0;
    virtual std::string Title() const = 0;
    virtual void ShowWindow(bool show) = 0;
    virtual bool IsWindowVisible() const = 0;
    virtual void SetFocus(ControlId id) = 0;  // kWindowItself: the window
    virtual void Repaint() = 0;
    // Ends a modal dialog with the given result; ignored for a hosted page.
    virtual void EndDialog(int result) = 0;

    // --- any control
    virtual bool HasControl(ControlId id) const = 0;
    virtual void SetText(ControlId id, const std::string& text) = 0;
    virtual std::string GetText(ControlId id) const = 0;
    virtual void Enable(ControlId id, bool enable) = 0;
    virtual bool IsEnabled(ControlId id) const = 0;
    virtual void Show(ControlId id, bool show) = 0;
    virtual bool IsShown(ControlId id) const = 0;
    virtual void SetReadOnly(ControlId id, bool readOnly) = 0;
    // Edit boxes that hold a secret: a masked box shows bullets in place of its text.
    virtual void SetMasked(ControlId id, bool masked) = 0;
    virtual bool IsMasked(ControlId id) const = 0;

    // --- check boxes and radio buttons: kUnchecked, kChecked, kIndeterminate
    // (a two-state box shows kIndeterminate as checked). Radio buttons form a
    // group from one that starts a group (ControlSpec::GroupStart) to the
    // next, whatever controls lie between: checking one unchecks the others.
    // A call meant for another kind of control is ignored, like an unknown id.
    virtual void SetCheck(ControlId id, int state) = 0;
    virtual int GetCheck(ControlId id) const = 0;

    // --- combo boxes; selection -1 is none
    virtual void ResetCombo(ControlId id) = 0;
    virtual int AddComboEntry(ControlId id, const std::string& text) = 0;
    virtual int ComboCount(ControlId id) const = 0;
    virtual std::string ComboEntry(ControlId id, int index) const = 0;
    virtual void SetComboSelection(ControlId id, int index) = 0;
    virtual int ComboSelection(ControlId id) const = 0;

    // --- report-view lists; widths in pixels, row selection -1 is none
    virtual void InsertListColumn(ControlId id, int column, const std::string& header, int width) = 0;
    virtual int ListColumnCount(ControlId id) const = 0;
    virtual void SetListColumnText(ControlId id, int column, const std::string& header) = 0;
    virtual std::string ListColumnText(ControlId id, int column) const = 0;
    virtual void SetListColumnWidth(ControlId id, int column, int width) = 0;  // or kListAutoSizeUseHeader
    virtual int ListColumnWidth(ControlId id, int column) const = 0;
    virtual void DeleteAllListRows(ControlId id) = 0;
    virtual void DeleteListRow(ControlId id, int row) = 0;
    // Inserts a row before `row` (at the end when row >= count) and returns its index.
    virtual int InsertListRow(ControlId id, int row, const std::string& firstColumn) = 0;
    virtual void SetListItemText(ControlId id, int row, int column, const std::string& text) = 0;
    virtual std::string ListItemText(ControlId id, int row, int column) const = 0;
    virtual int ListRowCount(ControlId id) const = 0;
    virtual int ListSelection(ControlId id) const = 0;
    virtual void SetListSelection(ControlId id, int row) = 0;
    virtual void ScrollListToEnd(ControlId id) = 0;

    // --- IPv4 address boxes: the first octet in the most significant byte
    virtual void SetAddress(ControlId id, uint32_t address) = 0;
    virtual uint32_t Address(ControlId id) const = 0;
    virtual void ClearAddress(ControlId id) = 0;
    virtual bool IsAddressBlank(ControlId id) const = 0;

    // --- date-time pickers; the format uses yyyy MM dd HH mm ss
    virtual void SetDateTime(ControlId id, const DateTime& value) = 0;
    virtual DateTime GetDateTime(ControlId id) const = 0;
    virtual void SetDateTimeFormat(ControlId id, const std::string& format) = 0;

    // --- pictures and image buttons: images are named by resource number
    // Progress bars: value out of maximum.
    virtual void SetProgress(ControlId id, int value, int maximum) = 0;
    virtual int ProgressValue(ControlId id) const = 0;

    virtual void SetImage(ControlId id, int imageId) = 0;
    virtual int Image(ControlId id) const = 0;  // 0: none

    // --- picture areas that play an animation (AnimatedPicture): Load reads
    // the file (false when it cannot be read or understood), Draw starts
    // showing it, Stop ends the animation
    virtual bool LoadPicture(ControlId id, const std::string& path) = 0;
    virtual void DrawPicture(ControlId id) = 0;
    virtual void StopPicture(ControlId id) = 0;

    // --- tab controls
    virtual int AddTab(ControlId id, const std::string& text) = 0;
    virtual int TabSelection(ControlId id) const = 0;
    virtual void SetTabSelection(ControlId id, int index) = 0;

    // --- timers of the window; each tick calls the presenter's OnTimer(id)
    virtual void SetTimer(int timerId, unsigned periodMs) = 0;
    virtual void KillTimer(int timerId) = 0;

    // --- the system menu of a top-level window; commands come back through
    // the presenter's OnSysCommand
    virtual void SetSystemMenu(const std::vector<MenuEntry>& entries) = 0;
    virtual void SetMenuText(int command, const std::string& text) = 0;
    virtual void SetMenuCheck(int command, bool checked) = 0;

    // --- message boxes, modal; returns a DialogResult
    virtual int MessageBox(const std::string& text, const std::string& caption,
                           MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None) = 0;
};

}  // namespace kelvora
