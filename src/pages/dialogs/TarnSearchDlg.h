#pragma once
#include "link/Discovery.h"
#include "pages/contract/Page.h"

namespace kelvora {

// The search progress dialog: shows "loading" and how many addresses the
// discovery sweep has probed, and ends itself with OK at the first tick of
// its one-second timer after the last worker has ended.
//
// It has no waiting thread: the timer asks the sweep whether it still runs,
// so nothing can reach the dialog once it is closed. Escape (or Cancel)
// stops the sweep, joins its workers and ends with Cancel; Enter does not
// end the dialog while the sweep runs.
class TarnSearchDlg : public Page {
public:
    static constexpr int kTemplateId = 151;
    static constexpr ControlId kSearchText = 1185;
    static constexpr ControlId kProgressText = 1190;  // "probed/255"
    static constexpr ControlId kProgressBar = 1191;
    static constexpr int kTimerId = 3;
    static constexpr unsigned kTimerPeriodMs = 1000;
    static constexpr int kSweepEnded = 100;

    TarnSearchDlg(PageContext& context, Discovery& discovery);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void OnTimer(int timerId) override;

    int searchProgress = 0;  // kSweepEnded once every worker has ended

protected:
    void OnOK() override;
    void OnCancel() override;

private:
    void ShowProgress();
    // Ends the dialog with OK when the sweep is over.
    void EndIfSweepEnded();

    Discovery& discovery_;
};

// The LAN page's search: clears the session's foundAddress, starts the sweep,
// shows the dialog modally, makes sure no worker outlives it and copies the
// address found into the session. True when the dialog ended with OK.
bool RunDeviceSearch(PageContext& context, Discovery& discovery);

}  // namespace kelvora
