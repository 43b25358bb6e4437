#pragma once
#include <string>

#include "pages/contract/Page.h"

namespace kelvora {

// The GPRS page of loggers that reach the portal over a mobile network:
// the APN, user and password the logger dials with, and its mobile signal
// as a percentage and a bar icon. The page keeps no settings of its own:
// each edit goes to the session at once, and the page's 3-second watch
// writes the session back, follows the connection and shares the LAN
// page's notices.
class CGPRSDialog : public Page {
public:
    static constexpr int kTemplateId = 900;
    static constexpr int kPollTimer = 2;
    static constexpr unsigned kPollPeriodMs = 3000;
    // Images of the signal icon: levels 0 (no signal) to 5 (full).
    static constexpr int kSignalIconFirst = 144;
    static constexpr int kSignalIconLevels = 6;

    // Control ids of template 900 (1019, the password's show box, is ours).
    enum : ControlId {
        kTitle = 1204,
        kApnLabel = 1050,
        kApnEdit = 1016,
        kUserLabel = 1051,
        kUserEdit = 1017,
        kPasswordLabel = 1052,
        kPasswordEdit = 1018,
        kShowPassword = 1019,
        kSetButton = 1031,
        kSignalLabel = 1047,
        kSignalEdit = 1034,
        kCheckButton = 1002,
        kSignalIcon = 1086,
    };

    explicit CGPRSDialog(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnShowWindow(bool show) override;
    void OnTimer(int timerId) override;

    // The 3-second watch.
    void GprsPoll();
    void EnableGprsControls(bool enable);

    // A signal level as the page shows it: percent of 25, at most 100, and
    // the icon level (0..5) of a percentage.
    static int SignalPercent(int level);
    static int SignalIconLevel(int percent);

    bool SignalShown() const { return signalShown_; }
    bool ClearLogOnReconnect() const { return gprsClearLogOnReconnect_; }

private:
    void OnTextEdited(int index);
    void OnSetApn();
    void OnCheckSignal();
    void OnShowPassword();
    void ShowSignal();

    std::string texts_[3];  // APN, user, password
    std::string signalText_;
    bool signalShown_ = false;
    bool gprsClearLogOnReconnect_ = false;
};

}  // namespace kelvora
