#pragma once
#include "pages/contract/Page.h"

namespace kelvora {

// Asks for the inverter type before the capacity and power limit are set.
class CConfigInverter : public Page {
public:
    static constexpr int kTemplateId = 215;
    explicit CConfigInverter(PageContext& context);
    PageLayout Layout() const override;
    void OnInitDialog() override;

    int phaseType = 0;  // 0 none chosen, 1 single-phase, 2 three-phase

private:
    void OnConfirm();
};

// Confirms a protocol change, which restarts the logger's link.
class CComfirmDialog : public Page {
public:
    static constexpr int kTemplateId = 122;
    // currentProtocol: the logger's protocol as last reported (1 inverter, 2 Modbus, else unknown).
    CComfirmDialog(PageContext& context, int currentProtocol);
    PageLayout Layout() const override;
    void OnInitDialog() override;

private:
    int currentProtocol_;
};

}  // namespace kelvora
