#include "pages/dialogs/TarnSearchDlg.h"

#include <cstdio>

namespace kelvora {

TarnSearchDlg::TarnSearchDlg(PageContext& context, Discovery& discovery)
    : Page(context, kTemplateId), discovery_(discovery) {}

PageLayout TarnSearchDlg::Layout() const {
    PageLayout layout;
    layout.templateId = kTemplateId;
    layout.widthDlu = 291;
    layout.heightDlu = 41;
    layout.absolute = true;
    // Fixed-pitch heavy face of the GB2312 set, drawn green on the dialog's own background.
    layout.Add(Label(kSearchText, "加载中...")
                   .At(0, 6, 291, 20)
                   .WithFont("华文楷体", 30, 10, 900)
                   .Color(46, 138, 87)
                   .Transparent()
                   .Centered());
    // The sweep's progress: addresses probed out of 255, as a bar and as a count.
    layout.Add(ProgressBar(kProgressBar).At(10, 29, 222, 7));
    layout.Add(Label(kProgressText, "").At(236, 28, 50, 10));
    return layout;
}

void TarnSearchDlg::OnInitDialog() {
    View().SetText(kSearchText, Text("IDC_STATIC_SEARCH"));
    ShowProgress();
    View().SetTimer(kTimerId, kTimerPeriodMs);
    // No local address: no worker was started, nothing to wait for.
    EndIfSweepEnded();
}

void TarnSearchDlg::OnTimer(int timerId) {
    if (timerId != kTimerId) return;
    ShowProgress();
    EndIfSweepEnded();
}

void TarnSearchDlg::EndIfSweepEnded() {
    if (searchProgress != kSweepEnded && !discovery_.SweepRunning()) {
        discovery_.WaitForSweep();  // every worker has ended: this only joins them
        searchProgress = kSweepEnded;
        ShowProgress();
    }
    if (searchProgress == kSweepEnded) {
        View().KillTimer(kTimerId);
        View().EndDialog(kIdOk);
    }
}

void TarnSearchDlg::ShowProgress() {
    char text[32];
    snprintf(text, sizeof text, "%d/%d", discovery_.ProbedCount(), kLastHostNumber);
    View().SetText(kProgressText, text);
    View().SetProgress(kProgressBar, discovery_.ProbedCount(), kLastHostNumber);
}

void TarnSearchDlg::OnOK() {
    // The dialog ends itself when the sweep is over; Enter does not cut it short.
}

void TarnSearchDlg::OnCancel() {
    discovery_.Stop();
    View().KillTimer(kTimerId);
    Page::OnCancel();
}

bool RunDeviceSearch(PageContext& context, Discovery& discovery) {
    if (context.session) context.session->SetFoundAddress("");
    // Refused only while an earlier sweep still runs, which this function never leaves behind.
    if (discovery.StartDiscovery() == kSweepRefused) return false;
    int result = kIdCancel;
    if (context.modals) {
        TarnSearchDlg dialog(context, discovery);
        result = context.modals->RunModal(dialog);
    }
    // A window closed some other way leaves no sweep running behind it.
    discovery.Stop();
    if (context.session) context.session->SetFoundAddress(discovery.FoundAddress());
    return result == kIdOk;
}

}  // namespace kelvora
