#pragma once
#include <array>
#include <memory>

#include "pages/plant/CModbusRWPart.h"

namespace kelvora {

// The Modbus R/W page: a tab control with the four register pages
// Part1-Part4, one shown at a time. Every register page follows a language
// switch, whichever tab is shown. The host has no OK or Cancel: on a page
// of the main window they would only close it.
class ModbusAddressRW : public Page {
public:
    static constexpr int kTemplateId = 255;
    static constexpr ControlId kTabs = 1525;

    explicit ModbusAddressRW(PageContext& context);
    ~ModbusAddressRW() override;

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;

    // Part1 .. Part4 by tab index.
    CModbusRWPart& Part(int index) const { return *parts_[static_cast<size_t>(index)]; }
    static constexpr int kPartCount = 4;

private:
    void ShowPart(int index);

    std::array<std::unique_ptr<CModbusRWPart>, kPartCount> parts_;
};

}  // namespace kelvora
