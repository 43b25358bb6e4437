#pragma once
#include <string>

#include "pages/contract/Page.h"

namespace kelvora {

// Covers a logger restart: an animation and "please wait" until the session
// reports a connection again (ends with OK). The user cannot close it with
// Escape; after two minutes without a connection a button offers a way out
// (ends with Cancel), so a logger that never comes back does not trap the
// program.
class CWaitDlg : public Page {
public:
    static constexpr int kTemplateId = 120;
    static constexpr ControlId kPicture = 126, kText = 121, kWayOut = kIdCancel;
    static constexpr int kTimer = 1;
    static constexpr unsigned kPeriodMs = 1000;
    static constexpr int kWayOutAfterTicks = 120;
    static constexpr const char* kAnimationFile = "Template/wait.gif";

    explicit CWaitDlg(PageContext& context);
    PageLayout Layout() const override;
    void OnInitDialog() override;
    void OnTimer(int timerId) override;
    bool OnEscape() override { return true; }

    int Ticks() const { return ticks_; }
    // Where the animation is read from: the program directory's Template/wait.gif.
    std::string AnimationPath() const;

private:
    void OnCancel() override;

    int ticks_ = 0;
};

}  // namespace kelvora
