// The page contract's suite on the Win32 view, the user's actions delivered
// as the controls get them from the platform's input.
#include <chrono>
#include <functional>
#include <memory>

#include "support/page_view_conformance.h"
#include "ui_win32/contract/ControlBuilder.h"
#include "ui_win32/contract/Win32PageView.h"
#include "win32_support.h"

namespace kelvora::test {
namespace {

class Win32Maker {
public:
    explicit Win32Maker(Page& page) {
        const win::DialogFont& font = Win32Setup();
        win::RegisterPageClass();
        window_ = CreateWindowExW(WS_EX_CONTROLPARENT, win::kPageClass, L"", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0,
                                  0, 1000, 760, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        view_ = std::make_unique<win::Win32PageView>(page, window_, window_, font);
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
        Pump();
    }
    ~Win32Maker() {
        view_.reset();
        DestroyWindow(window_);
        Pump();
    }
    Win32Maker(const Win32Maker&) = delete;
    Win32Maker& operator=(const Win32Maker&) = delete;

    PageView& View() { return *view_; }
    bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
        return test::PumpUntil(condition, limit);
    }
    // The platform routes no mouse input to a disabled or hidden window.
    void Click(ControlId id) {
        HWND w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        if (!IsWindowEnabled(w) || !IsWindowVisible(w)) return;
        SendMessageW(w, BM_CLICK, 0, 0);
    }
    // Typed at the end of the text, where a click after it puts the caret.
    void TypeKey(ControlId id, char key) {
        HWND w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        const int end = GetWindowTextLengthW(w);
        SendMessageW(w, EM_SETSEL, static_cast<WPARAM>(end), end);
        SendMessageW(w, WM_CHAR, static_cast<WPARAM>(key), 1);
    }
    void ChooseNextEntry(ControlId id) {
        HWND w = view_->Control(id);
        ASSERT_NE(w, nullptr) << id;
        SendMessageW(w, WM_KEYDOWN, VK_DOWN, 1);
        SendMessageW(w, WM_KEYUP, VK_DOWN, 1 | (1u << 30) | (1u << 31));
    }

private:
    HWND window_ = nullptr;
    std::unique_ptr<win::Win32PageView> view_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, PageViewConformance, Win32Maker);

// The arrow keys follow the page's radio groups as the clicks do: a group of
// the platform (WS_GROUP to WS_GROUP) is C, the label after it and D; the
// control after D starts a group of its own.
TEST(Win32RadioGroups, ThePlatformsGroupsAreThePagesGroups) {
    PageContext context;
    KitchenSink page(context);
    Win32Maker maker(page);
    auto& view = static_cast<win::Win32PageView&>(maker.View());
    const auto startsGroup = [&](ControlId id) {
        return (GetWindowLongW(view.Control(id), GWL_STYLE) & WS_GROUP) != 0;
    };
    using K = KitchenSink;
    EXPECT_TRUE(startsGroup(K::kRadioA));
    EXPECT_FALSE(startsGroup(K::kRadioB));
    EXPECT_TRUE(startsGroup(K::kRadioC));
    EXPECT_FALSE(startsGroup(K::kBetween));
    EXPECT_FALSE(startsGroup(K::kRadioD));
    HWND root = GetParent(view.Control(K::kRadioC));
    // From C the platform's next item of the group, past the label, is D; from D it wraps to C.
    HWND next = GetNextDlgGroupItem(root, view.Control(K::kRadioC), FALSE);
    if (next == view.Control(K::kBetween)) next = GetNextDlgGroupItem(root, next, FALSE);
    EXPECT_EQ(next, view.Control(K::kRadioD));
    EXPECT_EQ(GetNextDlgGroupItem(root, view.Control(K::kRadioD), FALSE), view.Control(K::kRadioC));
}

}  // namespace
}  // namespace kelvora::test
