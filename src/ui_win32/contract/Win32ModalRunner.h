#pragma once
#include <functional>

#include "pages/contract/ModalRunner.h"
#include "ui_win32/contract/DialogFont.h"
#include "ui_win32/support/Win32.h"

namespace kelvora::win {

class Win32PageView;

// Runs a presenter as a modal dialog: a window of its own built from its
// layout (a caption when the layout names one, a bordered box otherwise),
// centred over the owner, which is disabled until the dialog ends.
class Win32ModalRunner : public ModalRunner {
public:
    explicit Win32ModalRunner(const DialogFont& font) : font_(font) {}
    void SetOwner(HWND owner) { owner_ = owner; }
    // Called once each dialog is shown, before its loop runs (tests look at it).
    void SetShownHook(std::function<void(HWND, Win32PageView&)> hook) { shown_ = std::move(hook); }

    int RunModal(Page& dialog) override;

private:
    const DialogFont& font_;
    HWND owner_ = nullptr;
    std::function<void(HWND, Win32PageView&)> shown_;
};

}  // namespace kelvora::win
