#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/main/COstrelDlg.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/contract/Win32PageView.h"
#include "ui_win32/record/RecordActions.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// COstrelDlg on screen: a window without the system's frame, with a caption
// of our own (icon that opens the system menu, title, minimise, maximise,
// close; dragging it moves the window), the client area built from the
// presenter's layout in dialog units, and the hosted pages in the page
// area. It opens at its designed size and can be maximised, when the page
// area takes the extra room. It builds the views of hosted pages (PageHost);
// Escape never closes it. It is drawn at the DPI of the font it is given,
// and follows the monitor it is on (WM_DPICHANGED): its fonts are made
// again and everything in it placed again at the new size.
class MainWindow : public PageHost {
public:
    static constexpr int kCaptionHeight = 28;  // at 96 DPI

    // Sets itself as the context's page host, builds the presenter and its
    // view and runs the presenter's initialisation. The window is hidden
    // until Show().
    MainWindow(PageContext& context, const DialogFont& font);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }
    // The window's own font, made for the DPI of its monitor.
    const DialogFont& Font() const { return font_; }
    int CaptionHeight() const { return font_.Px(kCaptionHeight); }
    // Draws the window for another DPI: the fonts, every control and page,
    // and the window's size (`suggested`, in screen coordinates, when the
    // system proposes one; else the designed size at the same centre).
    void ApplyDpi(int dpi, const RECT* suggested = nullptr);
    HWND ClientArea() const { return client_; }
    COstrelDlg& Presenter() const { return *presenter_; }
    Win32PageView& View() const { return *view_; }
    RECT PageRect() const { return pageRect_; }
    Win32PageView* PageViewOf(const Page& page) const;

    PageView* CreatePageView(Page& page, Page* parent = nullptr, ControlId container = 0) override;

    void Show();
    // Runs the window's message loop until the window ends; returns its result.
    int Exec();
    bool Ended() const { return view_->Ended(); }
    // Opens the system menu at a screen position (caption icon, right click, Alt+Space).
    void ShowSystemMenu(POINT screen);
    void ToggleMaximised();
    // Snapshot, Compare, Restore and Report of the system menu.
    RecordActions& Record() const { return *record_; }
    // The last snapshot saved from the window, as its JSON text (the support bundle takes it).
    std::optional<std::string> LastSnapshotText() const { return record_->LastSnapshotText(); }
    // The logger panel's link health dialog (modal); the provider gives the
    // support bundle its snapshot.
    void OpenLinkHealth();
    void SetSnapshotProvider(std::function<std::optional<std::string>()> provider) {
        snapshotProvider_ = std::move(provider);
    }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintCaption(HDC dc);
    // The caption's buttons: 0 menu icon, 1 minimise, 2 maximise, 3 close; -1 none.
    int CaptionButtonAt(POINT client) const;
    RECT CaptionButtonRect(int button) const;
    void DefaultSysCommand(int command);
    void PlaceForSize();
    void MakeIcons();
    // Where a page of the window goes, at the designed size.
    RECT TopPageArea() const;

    PageContext& context_;
    DialogFont font_;
    HWND window_ = nullptr;
    HWND client_ = nullptr;
    HICON icon_ = nullptr, smallIcon_ = nullptr;
    RECT pageRect_{};
    SIZE designedClient_{0, 0};
    std::vector<std::pair<HWND, RECT>> designed_;  // the client area's controls at the designed size
    std::vector<HWND> pageAreas_;
    std::unique_ptr<COstrelDlg> presenter_;
    std::unique_ptr<Win32PageView> view_;
    std::vector<std::unique_ptr<Win32PageView>> pageViews_;
    std::unique_ptr<RecordActions> record_;
    int hover_ = -1, pressed_ = -1;
    std::function<std::optional<std::string>()> snapshotProvider_;
};

}  // namespace kelvora::win
