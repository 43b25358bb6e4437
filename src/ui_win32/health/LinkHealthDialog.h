#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "pages/contract/PageContext.h"
#include "pages/main/LinkHealthPresenter.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

// Link health on the Win32 window, opened from the logger panel's Link...
// button: LinkHealthPresenter drawn with the platform's controls. The
// counters (refreshed every second by a timer), the communication test
// (typed count and spacing, Start, Cancel, a progress bar, the result) and
// "Support Bundle..." (the platform's save dialog). The test's worker
// reaches the window only through the context's dispatcher.
class LinkHealthDialog {
public:
    // Control ids.
    static constexpr int kCounterLabelFirst = 100;  // + LinkHealthPresenter row
    static constexpr int kCounterValueFirst = 200;  // + LinkHealthPresenter row
    static constexpr int kCountEdit = 301, kSpacingEdit = 302, kStart = 303, kCancel = 304, kProgress = 305,
                         kResult = 306, kBundle = 307, kClose = IDCANCEL;
    static constexpr UINT_PTR kRefreshTimer = 1;

    // Asks for the bundle's path (the suggested file name given); nothing when cancelled.
    using FileChooser = std::function<std::optional<std::string>(const std::string& suggested)>;

    // Builds the dialog hidden, centred over `owner`.
    LinkHealthDialog(PageContext& context, const DialogFont& font, SnapshotProvider snapshot, HWND owner);
    ~LinkHealthDialog();
    LinkHealthDialog(const LinkHealthDialog&) = delete;
    LinkHealthDialog& operator=(const LinkHealthDialog&) = delete;

    // Shows the dialog and runs its loop, the owner disabled, until it is closed.
    void Exec();
    // Shows it without a loop of its own (tests pump the messages).
    void Show();
    void Close();
    bool Closed() const { return closed_; }

    HWND Handle() const { return window_; }
    HWND Control(int id) const { return GetDlgItem(window_, id); }
    std::string ControlText(int id) const;
    LinkHealthPresenter& Presenter() const { return *presenter_; }

    // What the buttons do.
    void RefreshCounters();
    void StartTest();
    void CancelTest() { presenter_->CancelTest(); }
    void SaveBundle();
    // The save dialog by default; tests answer with a path of their own.
    void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND Add(const wchar_t* className, const std::string& text, DWORD style, RECT r, int id);
    void Build();
    void DrawTest();
    std::optional<std::string> AskForPath(const std::string& suggested);
    int Box(const std::string& text, UINT icon);

    std::unique_ptr<LinkHealthPresenter> presenter_;
    const DialogFont& font_;
    HWND owner_;
    HWND window_ = nullptr;
    FileChooser chooser_;
    bool closed_ = false;
    bool modal_ = false;
};

}  // namespace kelvora::win
