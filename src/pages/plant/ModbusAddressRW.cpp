#include "pages/plant/ModbusAddressRW.h"

namespace kelvora {

ModbusAddressRW::ModbusAddressRW(PageContext& context) : Page(context, kTemplateId) {
    parts_[0] = std::make_unique<CModbusRWPart1>(context);
    parts_[1] = std::make_unique<CModbusRWPart2>(context);
    parts_[2] = std::make_unique<CModbusRWPart3>(context);
    parts_[3] = std::make_unique<CModbusRWPart4>(context);
    On(kTabs, Notify::SelectionChanged, [this] { ShowPart(View().TabSelection(kTabs)); });
}

ModbusAddressRW::~ModbusAddressRW() = default;

PageLayout ModbusAddressRW::Layout() const {
    PageLayout l;
    l.templateId = kTemplateId;
    // Only the bar of tabs: the register pages sit below it over the rest
    // of the page, which grows with the page area (no fixed template size,
    // and no OK/Cancel row).
    l.absolute = true;
    l.Add(TabControl(kTabs)).At(7, 7, 372, 16);
    return l;
}

void ModbusAddressRW::OnInitDialog() {
    for (const auto& part : parts_) View().AddTab(kTabs, part->Map().tabText);
    // The pages live inside the tab control, below its tabs.
    for (const auto& part : parts_) {
        if (Context().host) Context().host->CreatePageView(*part, this, kTabs);
        part->OnInitDialog();
    }
    View().SetTabSelection(kTabs, 0);
    ShowPart(0);
}

void ModbusAddressRW::ShowPart(int index) {
    if (index < 0 || index >= kPartCount) return;
    // Hide first, so that the tab never shows two pages.
    for (int i = 0; i < kPartCount; ++i)
        if (i != index) parts_[static_cast<size_t>(i)]->ShowWindow(false);
    Part(index).ShowWindow(true);
}

void ModbusAddressRW::ApplyLanguage() {
    for (const auto& part : parts_) part->ApplyLanguage();
}

}  // namespace kelvora
