#pragma once
#include <array>
#include <string>

#include "pages/contract/Page.h"

namespace kelvora {

// The protocol page: the logger's plant-controller side. Five switches
// (IEC 60870-5-104, DERAVM, MODBUS, output control, OVGR), the IEC ports and
// RTU addresses, the Modbus RTU addresses of COM1 to COM4 and three IPv4
// addresses, written in one request and read back in one query. The values
// live in the session's protocolSettings, which the LAN page's connection
// watch also refreshes.
class CAgreementSetDlg : public Page {
public:
    static constexpr int kTemplateId = 226;

    // Control ids of template 226.
    enum : ControlId {
        kIecOn = 1396,
        kIecOff = 1397,
        kDeravmOn = 1398,
        kDeravmOff = 1399,
        kModbusOn = 1400,
        kModbusOff = 1401,
        kOutputControlOn = 1402,
        kOutputControlOff = 1222,
        kOvgrOn = 1404,
        kOvgrOff = 1405,
        kIecPort1Edit = 1205,
        kRtu1Edit = 1206,
        kIecPort2Edit = 1207,
        kRtu2Edit = 1208,
        kCom1RtuEdit = 1209,
        kCom2RtuEdit = 1210,
        kCom3RtuEdit = 1211,
        kCom4RtuEdit = 1403,
        kTimingIp = 1524,
        kAgc1Ip = 1525,
        kAgc2Ip = 1526,
        kSetButton = 1000,
        kGetButton = 1001,
        // Relabelled captions the template left without an id.
        kProtocolGroup = 1319,
        kOutputControlLabel = 1320,
    };

    explicit CAgreementSetDlg(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;

    // The session's protocolSettings into the page's texts and controls.
    void LoadProtocolSettings();

private:
    void OnSet();
    void OnGet();
    void OnIecOff();
    void OnDeravmOff();
    // Zeroes values [first, first + count) in the session and on the page.
    void ClearValues(int first, int count);

    // The eight edits, in the order of protocol::Value.
    std::array<std::string, 8> valueTexts_;
};

}  // namespace kelvora
