#include "pages/plant/ModbusAddressRW.h"

namespace kelvora {

ModbusAddressRW::ModbusAddressRW(PageContext& context) : ModbusPageBase(context, kTemplateId) {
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
    // The template's 386 x 373 less the height of its OK/Cancel row, which
    // this page leaves out: the tabs then fit the main window's page area.
    l.widthDlu = 386;
    l.heightDlu = 328;
    l.absolute = true;
    l.Add(TabControl(kTabs)).At(7, 7, 372, 318);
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
