/*
 * Runs the LAN page: addressing and DHCP, the connection target, real-time readings,
 * export-control switches and their parameters, inverter port counts, SCB settings, the inverter
 * protocol and the OVGR/RPR relays. A timer drives PollConnection. When connected, a worker runs
 * the two watch queries and posts their answers through the UI dispatcher to FinishConnectedTick.
 * Each finished tick ends in FinishTick, which sends the compensation flag to the power page and
 * pushes the texts to the controls. Refresh uses the same worker-and-post pattern, with alive_ as
 * the token whose expiry drops late posts. Handlers pull the bound texts first, call request
 * functions that take the session, treat status 0 as success and log each outcome in both
 * languages.
 */
#include "pages/settings/CLANDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "link/requests_lan.h"
#include "link/text_format.h"
#include "log/diag_log.h"
#include "pages/dialogs/CWaitDlg.h"
#include "pages/dialogs/TarnSearchDlg.h"
#include "pages/settings/connection_notice.h"
#include "pages/settings/lan_dialogs.h"
#include "pages/settings/lan_layout.h"
#include "platform/ui_dispatcher.h"
#include "record/NumberReader.h"
#include "record/export_writes.h"
#include "record/page_events.h"

namespace kelvora {

namespace {

// Doubles, so the kW bounds below divide by 1000 without truncation: capacity and limit take
// −2147483.648 to 2147483.647 kW.
constexpr double kInt32Min = std::numeric_limits<int32_t>::min(), kInt32Max = std::numeric_limits<int32_t>::max();

// The typed fields and what they travel in: kW as signed 32-bit watts,
// ratios as signed 32-bit numbers, amounts as one byte, the relays'
// recovery time as the signed 16 bits the logger reports it back in.
constexpr NumberField kCapacityField{"IDC_STATIC_LAN_INSTALL_CAPACITY", kInt32Min / 1000, kInt32Max / 1000};
constexpr NumberField kLimitField{"IDC_STATIC_LAN_POWER_LIMIT", kInt32Min / 1000, kInt32Max / 1000};
constexpr NumberField kCtRatioField{"IDC_STATIC_LAN_METER_CURRENT_RATE", kInt32Min, kInt32Max};
constexpr NumberField kPtRatioField{"IDC_STATIC_LAN_METER_VOLTAL_RATE", kInt32Min, kInt32Max};
// The byte range is checked first; OnSetPortAmounts then refuses anything above kMaxPortAmount.
constexpr NumberField kPortAmountFields[3] = {
    {"IDC_CHECK_PORT1", 0, 255}, {"IDC_CHECK_PORT2", 0, 255}, {"IDC_CHECK_PORT3", 0, 255}};
constexpr NumberField kScbCountField{"IDC_STATIC_SCB_CONFIGURATION_DEVICE_COUNT", 0, 255};
constexpr NumberField kScbBoxField{"IDC_STATIC_SCB_CONFIGURATION_XIANGBIANHAO", 0, 255};
constexpr NumberField kRecoveryField{"IDC_STATIC_RECOVERY_TIME", kMinRecoverySteps, kMaxRecoverySteps};
constexpr int kMaxPortAmount = 20;

// Real-time edits in the order of the session's realTimeTexts.
constexpr ControlId kRealtimeEdits[12] = {1109, 1111, 1112, 1114, 1115, 1116, 1117, 1118, 1119, 1127, 1124, 1130};
// Change notices from these edits pull every text into the bound strings, so the strings follow
// typing.
constexpr ControlId kEditableBoxes[] = {1074, 1076, 1181, 1191, 1205, 1206, 1207, 1259, 1411, 1500};
// IP, subnet mask, gateway and DNS, in the order of the session's networkTexts; 1151, the IP box,
// also shows the connection target.
constexpr ControlId kAddressBoxes[4] = {1151, 1153, 1154, 1156};

// The id lists EnableGroup switches as four groups; each connection state enables or disables all
// four together.
constexpr ControlId kPortGroupIds[] = {1229, 1230, 1231, 1205, 1206, 1207, 1232, 1233, 1234, 1228};
constexpr ControlId kRealtimeGroupIds[] = {1120, 1139, 1140, 1117, 1118, 1119, 1147, 1122, 1123, 1136, 1137, 1138, 1114,
                                           1115, 1116, 1144, 1145, 1146, 1110, 1134, 1135, 1109, 1111, 1112, 1141, 1142,
                                           1143, 1126, 1127, 1128, 1125, 1124, 1149, 1129, 1130, 1148, 1131};
constexpr ControlId kNetworkGroupIds[] = {1155, 1072, 1073, 1075, 1153, 1154, 1156, 1132};
constexpr ControlId kExportValueIds[] = {1102, 1074, 1103, 1265, 1259, 1104, 1266,
                                         1182, 1181, 1183, 1256, 1190, 1191, 1194};
// What DHCP takes over: the IP box stays usable, it is also where to connect to.
constexpr ControlId kDhcpControlled[] = {1153, 1154, 1156, 1132};
// Frame controls that show and hide with the real-time group but are never enabled or disabled
// with it.
constexpr ControlId kRealtimeFrame[] = {1193, 1262, 1108};

// Switches and buttons.
constexpr ControlId kDhcpBox = 1155, kSetAddressButton = 1132, kScanButton = 1184, kConnectButton = 1186,
                    kRefreshButton = 1131;
constexpr ControlId kDredBox = 1095, kArcbBox = 1096, kHvBox = 1097, kRcrBox = 1251;
constexpr ControlId kInverterProtocolButton = 1188, kModbusButton = 1189;
constexpr ControlId kOvgrRadio = 1407, kRprRadio = 1408, kRelaySwitchBox = 1409, kContactBox = 1410;
constexpr ControlId kPortBoxes[3] = {1229, 1230, 1231};
constexpr ControlId kPortEdits[3] = {1205, 1206, 1207};

// The logger's own port: an address typed or found comes without one.
constexpr int kLoggerPort = 1234;

std::string FormatAddress(uint32_t value) {
    return FormatText("%d.%d.%d.%d", static_cast<int>((value >> 24) & 0xFF), static_cast<int>((value >> 16) & 0xFF),
                      static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF));
}

}  // namespace

// Each real-time change notice carries its index, which is also the index into the session's
// realTimeTexts.
CLANDialog::CLANDialog(PageContext& context) : Page(context, kTemplateId) {
    for (size_t i = 0; i < 12; ++i) {
        BindText(kRealtimeEdits[i], &displayTexts_[i]);
        On(kRealtimeEdits[i], Notify::Changed, [this, i] { OnRealtimeEdited(i); });
    }
    BindText(1074, &capacityText_);
    BindText(1259, &limitText_);
    BindText(1181, &ctText_);
    BindText(1191, &ptText_);
    for (size_t k = 0; k < 3; ++k) BindText(kPortEdits[k], &portAmountTexts_[k]);
    BindText(1076, &scbCountText_);
    BindText(1500, &scbBoxText_);
    BindText(1411, &recoveryText_);
    for (ControlId id : kEditableBoxes) On(id, Notify::Changed, [this] { OnEditableChanged(); });

    OnClick(kDhcpBox, [this] { OnDhcp(); });
    OnClick(kSetAddressButton, [this] { OnSetAddresses(); });
    OnClick(kScanButton, [this] { OnScan(); });
    OnClick(kConnectButton, [this] { OnConnect(); });
    OnClick(kRefreshButton, [this] { OnRefresh(); });
    OnClick(kDredBox, [this] { OnDred(); });
    OnClick(kRcrBox, [this] { OnRcr(); });
    OnClick(kArcbBox, [this] { OnArcb(); });
    OnClick(kHvBox, [this] { OnHvExportLimit(); });
    OnClick(1266, [this] { OnSetCapacity(); });
    OnClick(1183, [this] { OnSetCt(); });
    OnClick(1194, [this] { OnSetPt(); });
    OnClick(1256, [this] { OnReadParameters(); });
    OnClick(1228, [this] { OnSetPortAmounts(); });
    OnClick(1185, [this] { OnSetScb(); });
    OnClick(1187, [this] { OnReadScb(); });
    OnClick(kInverterProtocolButton, [this] { OnProtocol(1); });
    OnClick(kModbusButton, [this] { OnProtocol(2); });
    OnClick(1000, [this] { OnReadRelay(); });
    OnClick(1240, [this] { OnSetRelay(); });
    // The power settings page tells this page nothing it acts on.
    OnMessage(kMsgPowerToLan, [](uintptr_t, intptr_t) -> long { return 0; });

    // Scan goes through search_, which creates discovery_ on first use and keeps it for later
    // scans; its result tells OnScan whether the search ended.
    search_ = [](CLANDialog& page) {
        if (!page.discovery_) page.discovery_ = std::make_unique<Discovery>();
        return RunDeviceSearch(page.Context(), *page.discovery_);
    };
    // After an accepted protocol change, runs a wait dialog modally; without a modal runner it
    // returns at once.
    waitForReconnect_ = [](CLANDialog& page) {
        CWaitDlg wait(page.Context());
        if (page.Context().modals) page.Context().modals->RunModal(wait);
    };

    // The connection thread calls LoadNetworkSettings through the session.
    if (TarnDataLog* session = Context().session) {
        // Makes this page the session's receiver for LoadNetworkSettings; the destructor
        // unregisters it.
        session->RegisterNetworkSettingsReceiver(this);
        // The address and port the session started with; Target reuses that port only for this
        // same address.
        givenAddress_ = session->IpAddress();
        givenPort_ = session->Port();
    }
}

// alive_ is reset first, so posts already queued by a worker find their token expired and return.
// The session then drops this page as receiver, and any worker still waiting on the logger is
// joined.
CLANDialog::~CLANDialog() {
    alive_.reset();
    if (TarnDataLog* session = Context().session) session->RegisterNetworkSettingsReceiver(nullptr);
    if (refreshWorker_.joinable()) refreshWorker_.join();
    if (watchWorker_.joinable()) watchWorker_.join();
}

PageLayout CLANDialog::Layout() const { return lan::LanPageLayout(); }

// The export boxes start enabled, the contact box starts indeterminate, and the four boxes take
// the session's flags before the first tick.
void CLANDialog::OnInitDialog() {
    ApplyLanguage();
    LoadNetworkSettings();
    for (ControlId id : {kDredBox, kArcbBox, kHvBox, kRcrBox}) View().Enable(id, true);
    View().SetCheck(kContactBox, kIndeterminate);
    reconnectAfterProtocol_ = false;
    const CoreData core = Session().Core();
    SetBox(kArcbBox, core.arcbEnabled);
    SetBox(kDredBox, core.dredEnabled);
    SetBox(kRcrBox, core.rcrEnabled);
    SetBox(kHvBox, core.hvExportLimitEnabled);
    // Hidden whatever the export flags say; the export switches show it.
    ShowRealtimeGroup(false);
    PushTexts();
    View().SetTimer(kPollTimer, kPollPeriodMs);
}

void CLANDialog::ApplyLanguage() {
    // Address boxes reload only while connected; otherwise relabelling alone runs.
    if (Session().GetConnectionState() == kConnected) LoadAddressBoxes();
    RelabelControls();
}

void CLANDialog::OnTimer(int timerId) {
    if (timerId == kPollTimer) PollConnection();
}

// Runs on the UI thread: the session posts it after each connection.
void CLANDialog::LoadNetworkSettings() {
    View().Show(kDhcpBox, true);
    const CoreData core = Session().Core();
    // With powerInKw, four unit captions read kW; otherwise they keep the template's text.
    if (core.powerInKw)
        for (ControlId id : {1147, 1122, 1123, 1128}) View().SetText(id, "kW");
    // All four groups start disabled until a connected tick enables them.
    EnableGroup(kPortGroup, false);
    EnableGroup(kRealtimeGroup, false);
    EnableGroup(kNetworkGroup, false);
    EnableGroup(kExportValueGroup, false);
    // With DHCP on, only the box is ticked and the address boxes are not loaded.
    if (core.dhcpEnabled) {
        View().SetCheck(kDhcpBox, kChecked);
        return;
    }
    View().SetCheck(kDhcpBox, kUnchecked);
    LoadAddressBoxes();
}

// Group numbers other than the four do nothing.
void CLANDialog::EnableGroup(int group, bool enable) {
    auto apply = [&](const auto& ids) {
        for (ControlId id : ids) View().Enable(id, enable);
    };
    switch (group) {
        case kPortGroup:
            apply(kPortGroupIds);
            break;
        case kRealtimeGroup:
            apply(kRealtimeGroupIds);
            break;
        case kNetworkGroup:
            apply(kNetworkGroupIds);
            break;
        case kExportValueGroup:
            apply(kExportValueIds);
            break;
        default:
            break;
    }
}

void CLANDialog::ShowRealtimeGroup(bool show) {
    for (ControlId id : kRealtimeFrame) View().Show(id, show);
    for (ControlId id : kRealtimeGroupIds) View().Show(id, show);
}

// Disconnected: the four groups are disabled, the power and environment pages are told, and the
// addresses are marked for reload. The IP box shows the target again whenever the session's
// address differs from the one last shown.
void CLANDialog::PollConnection() {
    TarnDataLog& session = Session();
    const int state = session.GetConnectionState();
    if (state == kDisconnected) {
        EnableGroup(kPortGroup, false);
        EnableGroup(kRealtimeGroup, false);
        EnableGroup(kNetworkGroup, false);
        EnableGroup(kExportValueGroup, false);
        Windows().TellPower(LanToPower::EnableGroup, false);
        Windows().TellEnvironment(false);
        reloadAddresses_ = true;
        if (session.IpAddress() != shownTarget_) ShowTargetAddress();
        // The advice about the PC's address only once an attempt has really
        // failed, not while the first one is still under way. Shared with the
        // GPRS page: the notice is logged once per run.
        const bool failed = session.ConnectAttempt() >= 2;
        // Update returns the flag as it was, so whichever of this and the GPRS page first sees a
        // failed attempt logs the notice, and later calls do not.
        const bool shown = failed && session.Store<ConnectionNotices>().Update([](ConnectionNotices& n) {
            const bool was = n.failureNoticeShown;
            n.failureNoticeShown = true;
            return was;
        });
        if (failed && !shown) {
            const auto notice = ConnectionFailureNotice(session.IpAddress(), session.Port());
            LogEventPair(notice.first, notice.second);
            // The next connected tick clears the main window's event log.
            clearLogOnReconnect_ = true;
        }
    } else if (state == kConnected) {
        // The tick ends when the watch's queries are answered, off this thread.
        StartWatchQueries();
        return;
    }
    // Any state other than connected also ends here, pushing texts and the compensation flag.
    FinishTick();
}

// The watch's two queries wait for the logger on a worker, never on the
// user-interface thread: a silent logger would freeze the window for both
// waits every tick. A tick whose queries are still out starts no others.
void CLANDialog::StartWatchQueries() {
    // While a worker is still out, not yet joined by its post, the tick skips the queries, and
    // FinishTick is not reached for it.
    if (watchWorker_.joinable()) return;
    TarnDataLog* session = &Session();
    UiDispatcher* dispatcher = Context().dispatcher;
    if (!dispatcher) {
        // Nothing can carry a worker's answers back: ask on this thread.
        const bool exportStateRead = session->GetExportFunctionState() == 0;
        FinishConnectedTick(exportStateRead, GetScbProtocol(*session) == 0);
        return;
    }
    // The worker holds only a weak reference, so a post that runs after the destructor reset
    // alive_ returns before touching the page.
    std::weak_ptr<bool> alive = alive_;
    watchWorker_ = std::thread([this, session, dispatcher, alive] {
        // Both results stay false if a query throws; the exception is logged and the post is still
        // made.
        bool exportStateRead = false, protocolRead = false;
        try {
            exportStateRead = session->GetExportFunctionState() == 0;
            protocolRead = GetScbProtocol(*session) == 0;
        } catch (const std::exception& e) {
            TARN_LOG(2, "%.256s_line(%d)", e.what(), __LINE__);
        } catch (...) {
            TARN_LOG(2, "UnKnower ExCeption_line(%d)", __LINE__);
        }
        dispatcher->Post([this, alive, exportStateRead, protocolRead] {
            if (!alive.lock()) return;
            // Joined on the UI thread, where the worker has already posted, which frees
            // watchWorker_ for the next tick.
            if (watchWorker_.joinable()) watchWorker_.join();
            FinishConnectedTick(exportStateRead, protocolRead);
        });
    });
}

void CLANDialog::FinishConnectedTick(bool exportStateRead, bool protocolRead) {
    TarnDataLog& session = Session();
    // An unread export state clears all four export flags and the compensation flag, so the checks
    // below treat every export function as off.
    if (!exportStateRead) {
        session.UpdateCore([](CoreData& c) {
            c.dredEnabled = c.arcbEnabled = c.hvExportLimitEnabled = c.rcrEnabled = false;
            c.PowerCompensationFlag = false;
        });
    }
    for (ControlId id : {kRcrBox, kDredBox, kArcbBox}) View().Enable(id, true);
    EnableGroup(kPortGroup, true);
    EnableGroup(kRealtimeGroup, true);
    EnableGroup(kNetworkGroup, true);
    EnableGroup(kExportValueGroup, true);
    shownTarget_.clear();  // once the link is lost, the box shows the target again
    Windows().TellPower(LanToPower::EnableGroup, true);
    Windows().TellEnvironment(true);
    // The protocol buttons are exclusive: protocol 1 leaves only Modbus enabled, 2 only the
    // inverter protocol, and any other value leaves both as they were.
    if (protocolRead) {
        const int protocol = session.Store<LanData>().Get().currentProtocol;
        if (protocol == 1 || protocol == 2) {
            View().Enable(kModbusButton, protocol == 1);
            View().Enable(kInverterProtocolButton, protocol == 2);
        }
    }
    // Set by a disconnected tick, so the boxes reload once per reconnection.
    if (reloadAddresses_) {
        LoadAddressBoxes();
        reloadAddresses_ = false;
    }
    if (clearLogOnReconnect_) {
        if (Context().mainWindow) Context().mainWindow->ClearEventLog();
        clearLogOnReconnect_ = false;
    }
    // exchange(false) takes the flag in one step, so only one of this and the GPRS page announces
    // each time sync.
    if (session.timeSyncNotice.exchange(false)) {
        LogEventPair(
            "Set time of DataLogger successfully, if there is time zone difference, please click 'Set Time' "
            "button to set manually!",
            "设置Harvo时间已成功,如果存在时差,请单击'设置时间'按钮手动设置!");
    }
    const CoreData core = session.Core();
    SetBox(kDhcpBox, core.dhcpEnabled);
    // Compensation may be switched on the power page only when it is on
    // already or none of RCR, DRED and ARCB is.
    auto compensationSwitch = [this](bool enable) {
        Windows().TellPower(LanToPower::EnableSwitch, enable);
        EnableExportSwitches();
    };
    if (core.rcrEnabled) compensationSwitch(false);
    if (core.dredEnabled) compensationSwitch(false);
    if (core.arcbEnabled) compensationSwitch(false);
    if (core.PowerCompensationFlag) compensationSwitch(true);
    if (!core.rcrEnabled && !core.dredEnabled && !core.arcbEnabled && !core.PowerCompensationFlag)
        compensationSwitch(true);
    FinishTick();
}

// In every state, at the end of a tick.
void CLANDialog::FinishTick() {
    // Sent on every finished tick, so the power page's switch follows the session's compensation
    // flag.
    Windows().TellPower(LanToPower::SetSwitch, Session().Core().PowerCompensationFlag);
    PushTexts();
}

// The advice names an address range for the PC, and in Chinese also suggests Scan.
std::pair<std::string, std::string> CLANDialog::ConnectionFailureNotice(const std::string& address, int port) {
    return kelvora::ConnectionFailureNotice(
        address, port,
        {"DataLogger connection failure! Please reconfirm the IP addresses of the computer is 192.168.1.X "
         "(0<X<254 and X≠200),if not,Please set it!",
         "连接DataLogger失败，请确认电脑IP是否为192.168.1.X (0<X<254且X≠200)，如果不是，请设置!"
         "您也可以点击“扫描”进行自动搜索"});
}

// What a restore wrote is read again, as the page's own Get buttons read it.
void CLANDialog::OnGroupsRestored(const std::vector<std::string>& groups) {
    // The LAN group reloads the boxes only when a fresh GetNetworkSettings succeeds; a failed read
    // leaves them as they were.
    if (Restored(groups, "lan") && Session().GetNetworkSettings() == 0) {
        LoadAddressBoxes();
        SetBox(kDhcpBox, Session().Core().dhcpEnabled);
    }
    if (Restored(groups, "export_control")) OnReadParameters();
    if (Restored(groups, "scb")) OnReadScb();
    // The relay fields show one relay: the one chosen, if any.
    if (Restored(groups, "relays") && (Checked(kOvgrRadio) || Checked(kRprRadio))) OnReadRelay();
}

// ------------------------------------------------------------------ network

void CLANDialog::OnDhcp() {
    // The session's flag still holds the state before this click: on means this click turns DHCP
    // off.
    PullTexts();
    TarnDataLog& session = Session();
    if (session.Core().dhcpEnabled) {
        const bool box = Checked(kDhcpBox);
        session.UpdateCore([&](CoreData& c) { c.dhcpEnabled = box; });
        // Mode 2 switches DHCP off. Failure puts box and flag back to on, and success makes the
        // address boxes and Set usable for static addresses.
        if (SetDhcpMode(session, 2) != 0) {
            SetBox(kDhcpBox, true);
            session.UpdateCore([](CoreData& c) { c.dhcpEnabled = true; });
            LogEventPair(page_events::kCloseDhcp.failure);
        } else {
            for (ControlId id : kAddressBoxes) View().Enable(id, true);
            View().Enable(kSetAddressButton, true);
            SetBox(kDhcpBox, false);
            LogEventPair(page_events::kCloseDhcp.success);
        }
        return;
    }
    const bool chinese = LanguageIsChinese();
    // What changes first, then the warning as it always read; Cancel is the
    // default answer.
    const std::string reached = Session().IpAddress();
    // Only OK goes on; Cancel, the default, unticks the box and leaves the session's flag as it
    // was.
    const int answer = View().MessageBox(
        chinese ? "开启DHCP：数采将从网络的DHCP服务器获取地址，可能无法再通过 " + reached +
                      " 访问。\n点击“确定”后将会断开连接，请确保已配置完毕，否则请选择“取消”！"
                : "DHCP on: the logger will take its address from the network's DHCP server and may no longer be "
                  "reachable at " +
                      reached +
                      ".\nWhen you click OK will be disconnected, make sure you have completed the configuration, "
                      "otherwise please select cancel!",
        chinese ? "警告" : "Warning", MessageButtons::OkCancelDefaultCancel, MessageIcon::Warning);
    if (answer != kIdOk) {
        SetBox(kDhcpBox, false);
        return;
    }
    const bool box = Checked(kDhcpBox);
    session.UpdateCore([&](CoreData& c) { c.dhcpEnabled = box; });
    // An unticked box after OK stores false and sends nothing.
    if (!box) return;
    // Mode 1 switches DHCP on. Failure restores off in box and session, and success disables the
    // controls DHCP takes over.
    if (SetDhcpMode(session, 1) != 0) {
        SetBox(kDhcpBox, false);
        session.UpdateCore([](CoreData& c) { c.dhcpEnabled = false; });
        LogEventPair(page_events::kOpenDhcp.failure);
    } else {
        for (ControlId id : kDhcpControlled) View().Enable(id, false);
        LogEventPair(page_events::kOpenDhcp.success);
    }
}

void CLANDialog::OnSetAddresses() {
    std::array<std::string, 4> texts;
    for (size_t i = 0; i < 4; ++i) texts[i] = AddressText(kAddressBoxes[i]);
    const std::string reached = Session().IpAddress();
    // Nothing is stored or sent without confirmation; SetLanAddresses receives only the session,
    // so the texts go into networkTexts first.
    if (!Confirm("Set the logger's LAN to IP " + texts[0] + ", subnet mask " + texts[1] + ", gateway " + texts[2] +
                     ", DNS " + texts[3] + "? The logger takes them at once; the connection to " + reached +
                     " may drop.",
                 "将数采的LAN设置为 IP " + texts[0] + "，子网掩码 " + texts[1] + "，网关 " + texts[2] + "，DNS " +
                     texts[3] + "？数采将立即生效，与 " + reached + " 的连接可能断开。"))
        return;
    Session().UpdateCore([&](CoreData& c) {
        for (size_t i = 0; i < 4; ++i) c.networkTexts[i] = texts[i];
    });
    LogOutcome(SetLanAddresses(Session()), page_events::kSetIp.success, page_events::kSetIp.failure);
}

void CLANDialog::OnScan() {
    // Without a search callable the scan counts as failed; success needs both an ended search and
    // an address found in the session.
    const bool ended = search_ ? search_(*this) : false;
    const std::string found = Session().FoundAddress();
    if (ended && !found.empty()) {
        Target(found);
        ShowTargetAddress();
        LogEventPair(FormatText("Scan Successfully! IP= %s！Connecting,please wait...", found.c_str()),
                     FormatText("扫描成功! IP= %s！正在连接，请稍等......", found.c_str()));
    } else {
        LogEventPair("Scan Unsuccessfully! Please try again.", "扫描失败!请再试一次");
    }
}

// Keeps the given port only when reconnecting to the given address; any other address uses the
// logger's port 1234.
void CLANDialog::Target(const std::string& address) {
    Session().SetIpAddress(address);
    Session().SetPort(address == givenAddress_ ? givenPort_ : kLoggerPort);
}

void CLANDialog::OnConnect() {
    // The typed IP becomes the target and is recorded as shown, so a disconnected tick does not
    // rewrite the box while it matches.
    Target(AddressText(1151));
    shownTarget_ = Session().IpAddress();
    LogEventPair("Connecting,please wait...", "正在连接，请稍等......");
    // The first Connect starts the scan thread unless a start-up connection is already up; later
    // ones reset the existing connection.
    if (firstConnect_) {
        // A connection the program made at start-up is kept; the address
        // typed is used by the next connection attempt.
        if (Session().GetConnectionState() != kConnected) Session().StartScanThread();
        firstConnect_ = false;
    } else {
        TARN_LOG(2, "NOT FIRST CONNECT (%d)ms .(%d)", 1000, 123);
        Session().ResetConnection();
    }
}

void CLANDialog::OnRefresh() {
    // One refresh at a time: clicks while a worker is out are ignored until FinishRefresh joins
    // it.
    if (refreshWorker_.joinable()) return;
    TarnDataLog* session = &Session();
    UiDispatcher* dispatcher = Context().dispatcher;
    if (!dispatcher) {
        // Nothing can carry a worker's result back: read on this thread.
        const bool ok = session->GetRealTimeData() == 0;
        std::array<std::string, 12> texts;
        if (ok) {
            const CoreData core = session->Core();
            std::copy(std::begin(core.realTimeTexts), std::end(core.realTimeTexts), texts.begin());
        }
        FinishRefresh(ok, texts);
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    // The worker copies realTimeTexts from the session, so the post carries its own twelve
    // strings.
    refreshWorker_ = std::thread([this, session, dispatcher, alive] {
        bool ok = false;
        std::array<std::string, 12> texts;
        try {
            ok = session->GetRealTimeData() == 0;
            if (ok) {
                const CoreData core = session->Core();
                std::copy(std::begin(core.realTimeTexts), std::end(core.realTimeTexts), texts.begin());
            }
        } catch (const std::exception& e) {
            TARN_LOG(2, "%.256s_line(%d)", e.what(), __LINE__);
        } catch (...) {
            TARN_LOG(2, "UnKnower ExCeption_line(%d)", __LINE__);
        }
        // The page's texts and the event lists belong to the UI thread.
        dispatcher->Post([this, alive, ok, texts] {
            // A post arriving after the page is gone is dropped; otherwise FinishRefresh joins the
            // worker before using its results.
            if (alive.lock()) FinishRefresh(ok, texts);
        });
    });
}

void CLANDialog::FinishRefresh(bool ok, const std::array<std::string, 12>& texts) {
    // Joined first so a later Refresh can start; the inline path has no worker and skips this.
    if (refreshWorker_.joinable()) refreshWorker_.join();
    if (ok) {
        // Results land in displayTexts_ only and reach the edits at the next PushTexts, such as
        // the one in FinishTick.
        displayTexts_ = texts;
        LogEventPair("Refresh Successfully!", "刷新成功!");
    } else {
        displayTexts_.fill("NA");
        LogEventPair("Refresh unsuccessfully!", "刷新失败!");
    }
}

// Display-only: typing is undone at once.
void CLANDialog::OnRealtimeEdited(size_t index) {
    // Notices fired by the page's own UpdateData are ignored; otherwise pushing would re-enter
    // this handler.
    if (exchanging_) return;
    // Pushing rewrites the edit from displayTexts_, undoing the keystroke; the session then takes
    // the unchanged page text, trimmed.
    PushTexts();
    const std::string text = TrimBlanks(displayTexts_[index]);
    Session().UpdateCore([&](CoreData& c) { c.realTimeTexts[index] = text; });
}

void CLANDialog::OnEditableChanged() {
    if (exchanging_) return;
    PullTexts();
}

// addressTexts_ keeps the session's networkTexts as loaded, in box order.
void CLANDialog::LoadAddressBoxes() {
    const CoreData core = Session().Core();
    for (size_t i = 0; i < 4; ++i) {
        addressTexts_[i] = core.networkTexts[i];
        LoadAddressBox(kAddressBoxes[i], addressTexts_[i]);
    }
    // Until a logger answers, the addresses it reported are not there to
    // show; the IP box shows where the session is trying to connect.
    if (Session().GetConnectionState() != kConnected) ShowTargetAddress();
}

void CLANDialog::ShowTargetAddress() {
    shownTarget_ = Session().IpAddress();
    LoadAddressBox(1151, shownTarget_);
}

// A text that is not an address leaves the box blank rather than showing
// 255.255.255.255.
void CLANDialog::LoadAddressBox(ControlId id, const std::string& text) {
    std::array<uint8_t, 4> o{};
    if (!ParseDottedQuad(text, o)) {
        View().ClearAddress(id);
        return;
    }
    View().SetAddress(id, (uint32_t{o[0]} << 24) | (uint32_t{o[1]} << 16) | (uint32_t{o[2]} << 8) | o[3]);
}

std::string CLANDialog::AddressText(ControlId id) const { return FormatAddress(View().Address(id)); }

void CLANDialog::EnableExportSwitches() {
    for (ControlId id : {kDredBox, kArcbBox, kRcrBox}) View().Enable(id, true);
}

// ------------------------------------------------------------ export control

bool CLANDialog::ReportSwitch(const WriteResult& written, const WriteEvents& events) {
    // A refused write shows a message box, from its key or else its reason text, logs nothing and
    // returns false.
    if (written.refused) {
        if (*written.messageKey)
            ShowMessageByKey(written.messageKey);
        else
            ShowMessageText(written.reason);
        return false;
    }
    // Otherwise the result is logged as success or failure, and LogOutcome's answer is returned.
    return LogOutcome(written.result, events.success, events.failure);
}

void CLANDialog::OnDred() {
    PullTexts();
    TarnDataLog& session = Session();
    // The box already shows the click. DRED on re-enables ARCB and RCR, off re-enables all three,
    // and the power page's compensation switch is enabled only while DRED is off.
    const bool open = Checked(kDredBox);
    if (open) {
        View().Enable(kArcbBox, true);
        View().Enable(kRcrBox, true);
    } else {
        for (ControlId id : {kDredBox, kArcbBox, kRcrBox}) View().Enable(id, true);
    }
    Windows().TellPower(LanToPower::EnableSwitch, !open);
    const export_writes::SwitchOutcome out = export_writes::SwitchDred(session, open);
    // A capacity read fills the capacity and CT texts; texts are also pushed when the write was
    // refused with MSG_RCR_OPEN.
    if (out.capacityRead) {
        const CoreData core = session.Core();
        capacityText_ = core.capacityTexts[0];
        ctText_ = core.capacityTexts[1];
    }
    if (out.capacityRead || std::string_view(out.written.messageKey) == "MSG_RCR_OPEN") PushTexts();
    // After a successful switch, the real-time group shows while DRED or ARCB is ticked.
    if (ReportSwitch(out.written, open ? export_writes::kOpenDred : export_writes::kCloseDred))
        ShowRealtimeGroup(open || Checked(kArcbBox));
    // The box ends at the session's flag as it stands after the write, not at the click.
    SetBox(kDredBox, session.Core().dredEnabled);
}

void CLANDialog::OnRcr() {
    PullTexts();
    const bool open = Checked(kRcrBox);
    if (open) {
        View().Enable(kDredBox, true);
        View().Enable(kArcbBox, true);
    } else {
        for (ControlId id : {kDredBox, kArcbBox, kRcrBox}) View().Enable(id, true);
    }
    Windows().TellPower(LanToPower::EnableSwitch, !open);
    // Only the outcome is reported; RCR leaves the real-time group as it was.
    ReportSwitch(export_writes::SwitchRcr(Session(), open), open ? export_writes::kOpenRcr : export_writes::kCloseRcr);
    SetBox(kRcrBox, Session().Core().rcrEnabled);
}

void CLANDialog::OnArcb() {
    PullTexts();
    TarnDataLog& session = Session();
    const bool open = Checked(kArcbBox);
    // Switching ARCB off re-enables all four export boxes and the power page's switch; switching
    // it on changes neither.
    if (!open) {
        for (ControlId id : {kDredBox, kArcbBox, kHvBox, kRcrBox}) View().Enable(id, true);
        Windows().TellPower(LanToPower::EnableSwitch, true);
    }
    const export_writes::SwitchOutcome out = export_writes::SwitchArcb(session, open);
    // A capacity read fills capacity, CT and limit, where DRED fills only the first two.
    if (out.capacityRead) {
        const CoreData core = session.Core();
        capacityText_ = core.capacityTexts[0];
        ctText_ = core.capacityTexts[1];
        limitText_ = core.capacityTexts[2];
        PushTexts();
    }
    if (ReportSwitch(out.written, open ? export_writes::kOpenArcb : export_writes::kCloseArcb))
        ShowRealtimeGroup(open || Checked(kDredBox));
    SetBox(kArcbBox, session.Core().arcbEnabled);
}

// The box keeps the user's click; the flag follows only the logger's reports.
void CLANDialog::OnHvExportLimit() {
    PullTexts();
    TarnDataLog& session = Session();
    const bool open = Checked(kHvBox);
    const bool ok = ReportSwitch(export_writes::SwitchHvExportLimit(session, open),
                                 open ? export_writes::kOpenHv : export_writes::kCloseHv);
    // Turning off writes the outcome into dredEnabled: a successful close clears it, a failed one
    // sets it, and the DRED box follows.
    if (open) {
        if (ok) ShowRealtimeGroup(true);
    } else {
        session.UpdateCore([ok](CoreData& c) { c.dredEnabled = !ok; });
        if (ok) ShowRealtimeGroup(false);
    }
    SetBox(kDredBox, session.Core().dredEnabled);
}

void CLANDialog::OnSetCapacity() {
    PullTexts();
    // Capacity and limit are both read and checked before any dialog; an unreadable value ends the
    // set here.
    const auto capacity = ReadTypedDecimal(capacityText_, kCapacityField);
    if (!capacity) return;
    // A capacity that CapacityTooSmall rejects stops the set; a limit above capacity is reported
    // with the limit's field name.
    if (export_writes::CapacityTooSmall(static_cast<float>(*capacity)))
        return ShowMessageText("The Install Capacity Cannot be Zero");
    const auto limit = ReadTypedDecimal(limitText_, kLimitField);
    if (!limit) return;
    if (export_writes::LimitAboveCapacity(*capacity, *limit))
        return ShowMessageNaming("MSG_LIMIT_ABOVE_CAPACITY", FieldNameOf(kLimitField.labelKey));
    // The phase comes from a modal dialog; no modal runner, Cancel, or a phase other than 1 or 2
    // writes nothing.
    CConfigInverter dialog(Context());
    const int result = Context().modals ? Context().modals->RunModal(dialog) : kIdCancel;
    if (result != kIdOk || (dialog.phaseType != 1 && dialog.phaseType != 2)) return;
    // The session keeps the page's capacity and limit texts only after a successful write; CT's
    // slot 1 is left alone.
    if (ReportSwitch(export_writes::WriteCapacityAndLimit(Session(), *capacity, *limit, dialog.phaseType),
                     export_writes::kCapacity))
        Session().UpdateCore([&](CoreData& c) {
            c.capacityTexts[0] = capacityText_;
            c.capacityTexts[2] = limitText_;
        });
}

void CLANDialog::OnSetCt() {
    PullTexts();
    // CT goes into capacityTexts slot 1 and PT into LanData, each only after its write succeeds.
    const auto ratio = ReadTypedWhole(ctText_, kCtRatioField);
    if (!ratio) return;
    if (ReportSwitch(export_writes::WriteCtRatio(Session(), *ratio), export_writes::kCtRatio))
        Session().UpdateCore([&](CoreData& c) { c.capacityTexts[1] = ctText_; });
}

void CLANDialog::OnSetPt() {
    PullTexts();
    const auto ratio = ReadTypedWhole(ptText_, kPtRatioField);
    if (!ratio) return;
    if (ReportSwitch(export_writes::WritePtRatio(Session(), *ratio), export_writes::kPtRatio))
        Session().Store<LanData>().Update([&](LanData& d) { d.ptRatioText = ptText_; });
}

// The three reads run regardless of each other, each logging its own outcome; a failed one leaves
// its fields as they were.
void CLANDialog::OnReadParameters() {
    TarnDataLog& session = Session();
    if (session.GetInstalledCapacity() == 0) {
        const CoreData core = session.Core();
        capacityText_ = core.capacityTexts[0];
        ctText_ = core.capacityTexts[1];
        limitText_ = core.capacityTexts[2];
        SetBox(kDredBox, core.dredEnabled);
        PushTexts();
        LogEventPair("Get Data Successfully!", "获取数据成功!");
    } else {
        LogEventPair("Get Data unsuccessfully!", "获取数据失败!");
    }
    if (GetHvExportLimit(session) == 0) {
        SetBox(kHvBox, session.Core().hvExportLimitEnabled);
        PushTexts();
        LogEventPair("Get HIGH_TPRESSURE_BACKFLOW Successfully!", "获取高压防逆流成功!");
    } else {
        LogEventPair("Get HIGH_TPRESSURE_BACKFLOW unsuccessfully!", "获取高压防逆流失败!");
    }
    if (GetPtRatio(session) == 0) {
        ptText_ = session.Store<LanData>().Get().ptRatioText;
        PushTexts();
        LogEventPair("Get PT Successfully!", "获取电压PT成功!");
    } else {
        LogEventPair("Get PT unsuccessfully!", "获取电压PT失败!");
    }
}

// ------------------------------------------------------ ports, SCB, relays

void CLANDialog::OnSetPortAmounts() {
    PullTexts();
    // Six bytes, a flag and a count per port: with ports 1 and 3 ticked at 5 and 7 this gives
    // {1,5,0,0,1,7}. Unticked ports stay 0,0 and their texts go unchecked.
    std::array<uint8_t, 6> values{};
    for (size_t k = 0; k < 3; ++k) {
        if (!Checked(kPortBoxes[k])) continue;
        const auto amount = ReadTypedWhole(portAmountTexts_[k], kPortAmountFields[k]);
        if (!amount) return;
        // A count over 20 on any ticked port stops the whole set before anything is sent.
        if (*amount > kMaxPortAmount) return ShowMessageText("每个端口最多可以设置20台逆变器！");
        values[2 * k] = 1;
        values[2 * k + 1] = static_cast<uint8_t>(*amount);
    }
    LogOutcome(SetPortDeviceCounts(Session(), values), {"Set Inverter Number Successfully!", "设置逆变器数量成功!"},
               {"Set Inverter Number  unsuccessfully!", "设置逆变器数量失败!"});
}

void CLANDialog::OnSetScb() {
    PullTexts();
    const auto count = ReadTypedWhole(scbCountText_, kScbCountField);
    if (!count) return;
    const auto box = ReadTypedWhole(scbBoxText_, kScbBoxField);
    if (!box) return;
    // Both values passed the 0 to 255 check, so the byte casts keep them whole.
    LogOutcome(SetScbConfig(Session(), static_cast<uint8_t>(*count), static_cast<uint8_t>(*box)),
               page_events::kSetScb.success, page_events::kSetScb.failure);
}

void CLANDialog::OnReadScb() {
    if (GetScbConfig(Session()) == 0) {
        const LanData d = Session().Store<LanData>().Get();
        scbCountText_ = d.scbCountText;
        scbBoxText_ = d.scbBoxText;
        PushTexts();
        LogEventPair("Get Data Successfully!", "获取数据成功!");
    } else {
        LogEventPair("Get Data unsuccessfully!", "获取数据失败!");
    }
}

void CLANDialog::OnProtocol(int protocol) {
    PullTexts();
    // The confirmation dialog is given the current protocol; anything but OK changes nothing.
    CComfirmDialog dialog(Context(), Session().Store<LanData>().Get().currentProtocol);
    const int result = Context().modals ? Context().modals->RunModal(dialog) : kIdCancel;
    if (result != kIdOk) return;
    // reconnectAfterProtocol_ ends true only when the change was accepted; the connection is then
    // reset and waited for.
    reconnectAfterProtocol_ = false;
    const int sent = SetScbProtocol(Session(), protocol);
    const WriteEvents& events = protocol == 1 ? page_events::kInverterProtocol : page_events::kModbusProtocol;
    const bool ok = LogOutcome(sent, events.success, events.failure);
    reconnectAfterProtocol_ = ok;
    if (!reconnectAfterProtocol_) return;
    // The logger restarts its link after a protocol change.
    Session().ResetConnection();
    if (waitForReconnect_) waitForReconnect_(*this);
}

void CLANDialog::OnReadRelay() {
    ovgrSelected_ = Checked(kOvgrRadio);
    rprSelected_ = Checked(kRprRadio);
    // With neither relay chosen, the user is asked to choose and nothing is read.
    if (!ovgrSelected_ && !rprSelected_) return ShowMessageByKey("MSG_RELAY_CHOOSE");
    // With both chosen, each successful read applies its fields in turn, so RPR's values are the
    // ones left showing.
    if (ovgrSelected_) {
        if (GetOvgrConfig(Session()) == 0) {
            ApplyRelayFields();
            LogEventPair("Get OVGR Successfully!", "获取OVGR成功!");
        } else {
            LogEventPair("Get OVGR unsuccessfully!", "获取OVGR失败!");
        }
    }
    if (rprSelected_) {
        if (GetRprConfig(Session()) == 0) {
            ApplyRelayFields();
            LogEventPair("Get RPR Successfully!", "获取RPR成功!");
        } else {
            LogEventPair("Get RPR unsuccessfully!", "获取RPR失败!");
        }
    }
}

void CLANDialog::ApplyRelayFields() {
    const LanData d = Session().Store<LanData>().Get();
    SetBox(kRelaySwitchBox, d.relaySwitch != 0);
    // Contact 0 shows indeterminate, 1 unticked, 2 ticked; other values leave the box as it was.
    switch (d.relayContact) {
        case 0:
            View().SetCheck(kContactBox, kIndeterminate);
            break;
        case 1:
            View().SetCheck(kContactBox, kUnchecked);
            break;
        case 2:
            View().SetCheck(kContactBox, kChecked);
            break;
        default:
            break;
    }
    recoveryText_ = d.relayRecoveryText;
    PushTexts();
}

void CLANDialog::OnSetRelay() {
    PullTexts();
    ovgrSelected_ = Checked(kOvgrRadio);
    rprSelected_ = Checked(kRprRadio);
    // Nothing to set without a choice: the user hears which to choose.
    if (!ovgrSelected_ && !rprSelected_) return ShowMessageByKey("MSG_RELAY_CHOOSE");
    const auto time = ReadTypedWhole(recoveryText_, kRecoveryField);
    if (!time) return;
    RelayRecord record;
    record.switchOn = Checked(kRelaySwitchBox);
    const int contact = View().GetCheck(kContactBox);
    // The reverse of ApplyRelayFields' mapping, so the indeterminate state sends 0.
    record.contact = contact == kUnchecked ? 1 : contact == kChecked ? 2 : 0;
    // The whole value, already within the recovery range, is sent as the bit pattern of a signed
    // 16-bit number.
    record.recoverySteps = static_cast<uint16_t>(static_cast<int16_t>(*time));
    // When both relays are chosen, both get the same record.
    if (ovgrSelected_) {
        LogOutcome(SetOvgrConfig(Session(), record), page_events::kSetOvgr.success, page_events::kSetOvgr.failure);
    }
    if (rprSelected_) {
        LogOutcome(SetRprConfig(Session(), record), page_events::kSetRpr.success, page_events::kSetRpr.failure);
    }
    // Reading back shows what the logger now holds, whatever the writes returned.
    OnReadRelay();
}

// ------------------------------------------------------------------ helpers

void CLANDialog::PushTexts() {
    // exchanging_ brackets the exchange, so notices UpdateData fires do not re-enter
    // OnRealtimeEdited or OnEditableChanged.
    exchanging_ = true;
    UpdateData(false);
    exchanging_ = false;
}

void CLANDialog::PullTexts() {
    exchanging_ = true;
    UpdateData(true);
    exchanging_ = false;
}

void CLANDialog::SetBox(ControlId id, bool on) { SetChecked(id, on); }

}  // namespace kelvora
