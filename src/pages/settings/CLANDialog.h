#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "link/Discovery.h"
#include "link/TarnDataLog.h"
#include "pages/contract/Page.h"
#include "record/write_result.h"

namespace kelvora {

// The LAN page: the logger's addresses and DHCP, the connection (Scan,
// Connect), live meter data, the grid export functions with capacity and
// ratios, port amounts, SCB parameters and protocol, and the OVGR/RPR relays.
// Its 3-second timer is the connection watch of the whole program.
class CLANDialog : public Page, public NetworkSettingsReceiver {
public:
    static constexpr int kTemplateId = 130;
    static constexpr int kPollTimer = 3;
    static constexpr unsigned kPollPeriodMs = 3000;

    // Groups of EnableGroup.
    // kExportValueGroup: the capacity, power limit, CT and PT boxes with their
    // Set and Read buttons, which need the logger like the other groups.
    enum Group : int { kPortGroup = 1, kRealtimeGroup = 2, kNetworkGroup = 3, kExportValueGroup = 4 };

    // Finds the logger on the local network: true when the search ran to its
    // end (the dialog ended with OK); the address found is the session's
    // FoundAddress(), empty when none answered. By default the discovery
    // sweep with its progress dialog.
    using Search = std::function<bool(CLANDialog&)>;
    // Blocks until the session is connected again after a protocol change; by
    // default the wait dialog.
    using WaitForReconnect = std::function<void(CLANDialog&)>;

    explicit CLANDialog(PageContext& context);
    ~CLANDialog() override;

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnTimer(int timerId) override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;
    void LoadNetworkSettings() override;

    void EnableGroup(int group, bool enable);
    void ShowRealtimeGroup(bool show);
    // The connection-failure notice (English, Chinese) for the address and
    // port the session tried.
    static std::pair<std::string, std::string> ConnectionFailureNotice(const std::string& address, int port);
    void PollConnection();

    void SetSearch(Search search) { search_ = std::move(search); }
    void SetWaitForReconnect(WaitForReconnect wait) { waitForReconnect_ = std::move(wait); }

    // --- state, for the window and tests
    bool RefreshRunning() const { return refreshWorker_.joinable(); }
    // The connection watch's queries are out on their worker.
    bool WatchRunning() const { return watchWorker_.joinable(); }
    bool FirstConnect() const { return firstConnect_; }
    bool ReloadAddresses() const { return reloadAddresses_; }
    bool ClearLogOnReconnect() const { return clearLogOnReconnect_; }
    bool ReconnectAfterProtocol() const { return reconnectAfterProtocol_; }
    const std::array<std::string, 12>& DisplayTexts() const { return displayTexts_; }

private:
    // --- network and connection
    void OnDhcp();
    void OnSetAddresses();
    void OnScan();
    void OnConnect();
    void OnRefresh();
    void FinishRefresh(bool ok, const std::array<std::string, 12>& texts);
    void StartWatchQueries();
    void FinishConnectedTick(bool exportStateRead, bool protocolRead);
    void FinishTick();
    void OnRealtimeEdited(size_t index);
    void OnEditableChanged();
    void LoadAddressBoxes();
    // The IP box shows the address the session tries while it is not connected.
    void ShowTargetAddress();
    // Points the session at `address`: with the port given together with
    // that address at start-up, otherwise the logger's own port.
    void Target(const std::string& address);
    void LoadAddressBox(ControlId id, const std::string& text);
    std::string AddressText(ControlId id) const;
    void EnableExportSwitches();

    // --- grid export control
    void OnDred();
    void OnRcr();
    void OnArcb();
    void OnHvExportLimit();
    void OnSetCapacity();
    void OnSetCt();
    void OnSetPt();
    void OnReadParameters();
    // A shared write's outcome: its refusal in a message box, or its event pair; true when acknowledged.
    bool ReportSwitch(const WriteResult& written, const WriteEvents& events);

    // --- ports, SCB and relays
    void OnSetPortAmounts();
    void OnSetScb();
    void OnReadScb();
    void OnProtocol(int protocol);
    void OnReadRelay();
    void OnSetRelay();
    void ApplyRelayFields();

    void PushTexts();
    void PullTexts();
    void SetBox(ControlId id, bool on);

    // Page texts exchanged with their edits: V1-V3, I1-I3, P1-P3, meter,
    // inverters and load power, in the session's order.
    std::array<std::string, 12> displayTexts_;
    std::array<std::string, 4> addressTexts_;  // IP, mask, gateway, DNS
    std::string capacityText_, ctText_, ptText_, limitText_;
    std::array<std::string, 3> portAmountTexts_;
    std::string scbCountText_, scbBoxText_, recoveryText_;

    // The address and port the session was given at start-up, and the
    // target the IP box last showed.
    std::string givenAddress_;
    int givenPort_ = 0;
    std::string shownTarget_;

    bool firstConnect_ = true;
    bool reloadAddresses_ = false;
    bool clearLogOnReconnect_ = false;
    bool reconnectAfterProtocol_ = false;
    bool ovgrSelected_ = false, rprSelected_ = false;
    bool exchanging_ = false;  // guards the edit notifications that UpdateData itself causes

    // The refresh worker: touched by the UI thread only. The worker hands its
    // results back through the dispatcher; `alive_` tells a late hand-back
    // that the page is gone.
    std::thread refreshWorker_;
    // The connection watch's queries, one run at a time, in the same way.
    std::thread watchWorker_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    // Scan's sweep; made on the first Scan and kept for the next ones.
    std::unique_ptr<Discovery> discovery_;
    Search search_;
    WaitForReconnect waitForReconnect_;
};

}  // namespace kelvora
