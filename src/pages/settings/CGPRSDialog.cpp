/*
 * Runs the GPRS page. The constructor binds the three dialing texts and the signal text and routes
 * edits and clicks, and OnInitDialog starts a timer that calls GprsPoll each period. Each poll
 * enables or disables the page by connection state and logs the failure notice through the
 * ConnectionNotices store shared with the LAN page. It then copies the session's apnTexts back
 * into the page. Edits reach the session as typed, while Set trims them, checks each with
 * ApnWireText and only then sends them; Check reads the signal and shows it as a percentage and an
 * icon.
 */
#include "pages/settings/CGPRSDialog.h"

#include <algorithm>

#include "link/TarnDataLog.h"
#include "link/requests_gprs.h"
#include "link/requests_lan.h"
#include "link/text_format.h"
#include "pages/settings/connection_notice.h"
#include "record/NumberReader.h"

namespace kelvora {

namespace {

// kTextEdits and kTextLabelKeys are indexed alike, so index i names the same field in texts_, the
// session's apnTexts and the refusal message.
constexpr ControlId kTextEdits[3] = {CGPRSDialog::kApnEdit, CGPRSDialog::kUserEdit, CGPRSDialog::kPasswordEdit};
constexpr const char* kTextLabelKeys[3] = {"IDC_STATIC_GPRA_APN", "IDC_STATIC_GPRS_USER", "IDC_STATIC_GPRS_PASSWORD"};

// Every control the poll enables or disables with the connection; the signal edit and icon are not
// among them.
constexpr ControlId kWatchedControls[] = {
    CGPRSDialog::kSetButton,     CGPRSDialog::kCheckButton,  CGPRSDialog::kApnLabel, CGPRSDialog::kUserLabel,
    CGPRSDialog::kPasswordLabel, CGPRSDialog::kApnEdit,      CGPRSDialog::kUserEdit, CGPRSDialog::kPasswordEdit,
    CGPRSDialog::kSignalLabel,   CGPRSDialog::kShowPassword,
};

// The level that maps to 100 percent; SignalPercent caps anything above it.
constexpr int kFullSignalLevel = 25;

// A label's text as a message names its field: without the colon.
std::string FieldName(std::string label) {
    // Strips a trailing full-width colon, then an ASCII one, so "APN：" and "APN:" both give "APN";
    // the by-value copy leaves the caller's text alone.
    for (const std::string colon : {"：", ":"}) {
        if (label.size() >= colon.size() && label.compare(label.size() - colon.size(), colon.size(), colon) == 0)
            label.resize(label.size() - colon.size());
    }
    // Blanks left before the colon go too, e.g. "User :" gives "User".
    return TrimBlanks(label);
}

}  // namespace

CGPRSDialog::CGPRSDialog(PageContext& context) : Page(context, kTemplateId) {
    for (int i = 0; i < 3; ++i) {
        BindText(kTextEdits[i], &texts_[i]);
        On(kTextEdits[i], Notify::Changed, [this, i] { OnTextEdited(i); });
    }
    BindText(kSignalEdit, &signalText_);
    OnClick(kSetButton, [this] { OnSetApn(); });
    OnClick(kCheckButton, [this] { OnCheckSignal(); });
    OnClick(kShowPassword, [this] { OnShowPassword(); });
}

// The icon stays hidden until Check is first clicked, and the controls start disabled until a poll
// sees a connection.
void CGPRSDialog::OnInitDialog() {
    View().Show(kSignalIcon, false);
    ApplyLanguage();
    EnableGprsControls(false);
    UpdateData(false);
    View().SetTimer(kPollTimer, kPollPeriodMs);
}

void CGPRSDialog::ApplyLanguage() { RelabelControls(); }

// A page coming into view polls at once instead of waiting up to 3 seconds, then relabels for the
// current language.
void CGPRSDialog::OnShowWindow(bool show) {
    if (!show) return;
    GprsPoll();
    ApplyLanguage();
}

void CGPRSDialog::OnTimer(int timerId) {
    if (timerId == kPollTimer) GprsPoll();
}

void CGPRSDialog::EnableGprsControls(bool enable) {
    for (ControlId id : kWatchedControls) View().Enable(id, enable);
}

void CGPRSDialog::GprsPoll() {
    TarnDataLog& session = Session();
    const int state = session.GetConnectionState();
    if (state == kDisconnected) {
        EnableGprsControls(false);
        // Only once an attempt has really failed, as on the LAN page. Shared
        // with the LAN page: the notice is logged once per run.
        const bool failed = session.ConnectAttempt() >= 2;
        // Update returns the flag as it was, so only the first page to see a failed attempt gets
        // false and logs; the short-circuit leaves the flag alone until an attempt has failed.
        const bool shown = failed && session.Store<ConnectionNotices>().Update([](ConnectionNotices& n) {
            const bool was = n.failureNoticeShown;
            n.failureNoticeShown = true;
            return was;
        });
        if (failed && !shown) {
            const auto notice = ConnectionFailureNotice(
                session.IpAddress(), session.Port(),
                {"DataLogger connection failure! Please reconfirm the IP addresses of the computer is "
                 "192.168.1.100,if not,Please set!",
                 "连接DataLogger失败，请检查电脑IP是否设置为192.168.1.100,如果不是,请设置为192.168.1.100!"});
            LogEventPair(notice.first, notice.second);
            // The next connected poll then clears the main window's event log.
            gprsClearLogOnReconnect_ = true;
        }
    } else if (state == kConnected) {
        EnableGprsControls(true);
        if (gprsClearLogOnReconnect_) {
            if (Context().mainWindow) Context().mainWindow->ClearEventLog();
            gprsClearLogOnReconnect_ = false;
        }
    }
    // exchange(false) reads and clears in one step, so whichever of this and the LAN page polls
    // first announces the time sync, and the other does not.
    if (session.timeSyncNotice.exchange(false)) {
        LogEventPair(
            "Set time of Harvo successfully, if there is time zone difference, please click 'Set Time' button to set "
            "manually!",
            "设置Harvo时间已成功,如果存在时差,请单击'设置时间'按钮手动设置!");
    }
    // The session's texts overwrite the page's on every poll; OnTextEdited keeps both equal, so
    // typing survives the ticks.
    const CoreData core = session.Core();
    for (int i = 0; i < 3; ++i) texts_[i] = core.apnTexts[i];
    if (signalShown_) ShowSignal();
    UpdateData(false);
}

// The session takes each change as typed, so the watch writes back what the
// user sees; Set trims.
void CGPRSDialog::OnTextEdited(int index) {
    // Pulls all bound texts but stores only the edited one, untrimmed.
    UpdateData(true);
    const std::string text = texts_[index];
    Session().UpdateCore([&](CoreData& c) { c.apnTexts[index] = text; });
}

void CGPRSDialog::OnSetApn() {
    UpdateData(true);
    std::string trimmed[3];
    for (int i = 0; i < 3; ++i) {
        trimmed[i] = TrimBlanks(texts_[i]);
        // Each text's length travels in one byte.
        if (!ApnWireText(trimmed[i])) {
            // The message's first %s takes the label without its colon; a message without %s gets
            // the name as a prefix, e.g. "APN: <message>".
            std::string message = Text("MSG_GPRS_TEXT_REFUSED");
            const std::string name = FieldName(Text(kTextLabelKeys[i]));
            const size_t at = message.find("%s");
            if (at != std::string::npos)
                message.replace(at, 2, name);
            else
                message = name + ": " + message;
            // One refused field stops the whole Set: nothing reaches the session or the logger.
            return ShowMessageText(message);
        }
    }
    // SetApnConfig receives only the session, so the trimmed texts are stored first.
    Session().UpdateCore([&](CoreData& c) {
        for (int i = 0; i < 3; ++i) c.apnTexts[i] = trimmed[i];
    });
    LogOutcome(SetApnConfig(Session()), {"Set APN Configuration Successfully!", "APN配置成功!"},
               {"Set APN Configuration unsuccessfully!", "APN配置失败!"});
}

void CGPRSDialog::OnCheckSignal() {
    // Set before the request, so later polls keep the signal current even if this read fails.
    signalShown_ = true;
    LogOutcome(GetSignalIntensity(Session()), {"Get Signal Intensity Successfully!", "成功获取信号强度!"},
               {"Get Signal Intensity unsuccessfully!", "获取信号强度失败!"});
    View().Show(kSignalIcon, true);
    // Also after a failure: the level read before.
    ShowSignal();
    UpdateData(false);
}

void CGPRSDialog::OnShowPassword() { View().SetMasked(kPasswordEdit, !Checked(kShowPassword)); }

// Negative levels count as 0, integer division rounds down, and the cap is 100; e.g. level 12
// gives 12*100/25 = 48, and level 30 gives 100.
int CGPRSDialog::SignalPercent(int level) { return std::min(100, std::max(0, level) * 100 / kFullSignalLevel); }

// Bands are 20 percent wide with exclusive lower bounds: 48 gives 3, 20 gives 1, 0 gives 0, and
// 100 gives 5.
int CGPRSDialog::SignalIconLevel(int percent) {
    if (percent > 80) return 5;
    if (percent > 60) return 4;
    if (percent > 40) return 3;
    if (percent > 20) return 2;
    if (percent > 0) return 1;
    return 0;
}

// Uses the stored level, not a fresh read, so a failed request shows the previous reading; the
// image is kSignalIconFirst plus the level, 144 to 149.
void CGPRSDialog::ShowSignal() {
    const int percent = SignalPercent(Session().Store<GprsData>().Get().signalLevel);
    signalText_ = FormatText("%d%%", percent);
    View().SetImage(kSignalIcon, kSignalIconFirst + SignalIconLevel(percent));
}

}  // namespace kelvora
