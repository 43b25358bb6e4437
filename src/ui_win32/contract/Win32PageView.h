#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pages/contract/Page.h"
#include "ui_win32/contract/ControlBuilder.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// The Win32 implementation of PageView, once for every page: the controls
// of the page's layout are made as children of `root` (ControlBuilder), kept
// by control id; their notifications reach the presenter, and the view's
// timers are the root window's.
// `window` is what ShowWindow, SetTitle and EndDialog act on: the dialog, or
// the scroll area of a hosted page. The view attaches itself to the page and
// detaches when destroyed.
class Win32PageView : public PageView {
public:
    Win32PageView(Page& page, HWND window, HWND root, const DialogFont& font, int availableWidth = 0);
    ~Win32PageView() override;
    Win32PageView(const Win32PageView&) = delete;
    Win32PageView& operator=(const Win32PageView&) = delete;

    Page& Presenter() const { return *page_; }
    HWND Window() const { return window_; }
    HWND Root() const { return root_; }
    HWND Control(ControlId id) const;
    // The size the root's controls take (the template's, or the flow layout's).
    SIZE ContentSize() const { return content_; }
    // Lays a flow layout out again for the room the root has now.
    void Relayout();
    // The font was made again for another DPI: the controls take it, and
    // their places and sizes follow (a flow layout is placed again).
    void Rescale();
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    HMENU SystemMenu() const { return menu_; }

    // Runs a system-menu command: the presenter first, then `fallback` when
    // the presenter leaves it to the window.
    void RunSysCommand(int command);
    void SetSysCommandFallback(std::function<void(int)> fallback) { sysFallback_ = std::move(fallback); }
    // EndDialog of a window that is not a modal dialog (the main window).
    void SetEndDialogHandler(std::function<void(int)> handler) { endHandler_ = std::move(handler); }
    // Called when the title changes (the main window's own caption shows it).
    void SetTitleHandler(std::function<void(const std::string&)> handler) { titleHandler_ = std::move(handler); }
    // Enter and Escape of a dialog (IsDialogMessage turns them into IDOK / IDCANCEL).
    void OnEnter();
    void OnEscapeKey();
    // Enter and Escape pressed in a dialog, before the platform's dialog
    // keys (which would press a Cancel button past the presenter's OnEscape):
    // true when taken.
    bool TranslateKey(const MSG& msg);

    // --- PageView
    void SetTitle(const std::string& title) override;
    std::string Title() const override;
    void ShowWindow(bool show) override;
    bool IsWindowVisible() const override;
    void SetFocus(ControlId id) override;
    void Repaint() override;
    void EndDialog(int result) override;
    bool HasControl(ControlId id) const override;
    void SetText(ControlId id, const std::string& text) override;
    std::string GetText(ControlId id) const override;
    void Enable(ControlId id, bool enable) override;
    bool IsEnabled(ControlId id) const override;
    void Show(ControlId id, bool show) override;
    bool IsShown(ControlId id) const override;
    void SetReadOnly(ControlId id, bool readOnly) override;
    void SetMasked(ControlId id, bool masked) override;
    bool IsMasked(ControlId id) const override;
    void SetCheck(ControlId id, int state) override;
    int GetCheck(ControlId id) const override;
    void ResetCombo(ControlId id) override;
    int AddComboEntry(ControlId id, const std::string& text) override;
    int ComboCount(ControlId id) const override;
    std::string ComboEntry(ControlId id, int index) const override;
    void SetComboSelection(ControlId id, int index) override;
    int ComboSelection(ControlId id) const override;
    void InsertListColumn(ControlId id, int column, const std::string& header, int width) override;
    int ListColumnCount(ControlId id) const override;
    void SetListColumnText(ControlId id, int column, const std::string& header) override;
    std::string ListColumnText(ControlId id, int column) const override;
    void SetListColumnWidth(ControlId id, int column, int width) override;
    int ListColumnWidth(ControlId id, int column) const override;
    void DeleteAllListRows(ControlId id) override;
    void DeleteListRow(ControlId id, int row) override;
    int InsertListRow(ControlId id, int row, const std::string& firstColumn) override;
    void SetListItemText(ControlId id, int row, int column, const std::string& text) override;
    std::string ListItemText(ControlId id, int row, int column) const override;
    int ListRowCount(ControlId id) const override;
    int ListSelection(ControlId id) const override;
    void SetListSelection(ControlId id, int row) override;
    void ScrollListToEnd(ControlId id) override;
    void SetAddress(ControlId id, uint32_t address) override;
    uint32_t Address(ControlId id) const override;
    void ClearAddress(ControlId id) override;
    bool IsAddressBlank(ControlId id) const override;
    void SetDateTime(ControlId id, const DateTime& value) override;
    DateTime GetDateTime(ControlId id) const override;
    void SetDateTimeFormat(ControlId id, const std::string& format) override;
    void SetProgress(ControlId id, int value, int maximum) override;
    int ProgressValue(ControlId id) const override;
    void SetImage(ControlId id, int imageId) override;
    int Image(ControlId id) const override;
    bool LoadPicture(ControlId id, const std::string& path) override;
    void DrawPicture(ControlId id) override;
    void StopPicture(ControlId id) override;
    int AddTab(ControlId id, const std::string& text) override;
    int TabSelection(ControlId id) const override;
    void SetTabSelection(ControlId id, int index) override;
    void SetTimer(int timerId, unsigned periodMs) override;
    void KillTimer(int timerId) override;
    void SetSystemMenu(const std::vector<MenuEntry>& entries) override;
    void SetMenuText(int command, const std::string& text) override;
    void SetMenuCheck(int command, bool checked) override;
    int MessageBox(const std::string& text, const std::string& caption, MessageButtons buttons,
                   MessageIcon icon) override;

private:
    static LRESULT CALLBACK RootProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);
    LRESULT OnRootMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled);
    void OnControlCommand(ControlId id, int code, HWND from);
    void OnControlNotify(const NMHDR& header);
    void Notify(ControlId id, kelvora::Notify notify);
    const BuiltControl* Find(ControlId id) const;
    BuiltControl* Find(ControlId id) { return const_cast<BuiltControl*>(std::as_const(*this).Find(id)); }
    const BuiltControl* FindWindow(HWND hwnd) const;
    ControlKind KindOf(ControlId id) const;
    HWND ControlOf(ControlId id, ControlKind kind) const;
    bool IsList(ControlId id) const { return ControlOf(id, ControlKind::List) != nullptr; }
    void AddMenuEntries(HMENU menu, const std::vector<MenuEntry>& entries);
    void ScheduleRelayout();
    // Unchecks the other radio buttons of the group of `id`.
    void UncheckGroupOf(ControlId id);

    Page* page_;
    HWND window_;
    HWND root_;
    const DialogFont& font_;
    Built built_;
    SIZE content_{0, 0};
    int availableWidth_ = 0;
    std::map<int, unsigned> timers_;
    HMENU menu_ = nullptr;
    std::map<int, bool> checkable_;
    // Radio buttons by group: a group runs from one that starts a group (or
    // the first) to the next that does, whatever controls lie between.
    std::map<ControlId, int> radioGroups_;
    std::function<void(int)> sysFallback_, endHandler_;
    std::function<void(const std::string&)> titleHandler_;
    int programmatic_ = 0;  // >0 while the presenter changes a control
    bool ended_ = false;
    bool relayoutPending_ = false;
    int result_ = kIdCancel;
};

}  // namespace kelvora::win
