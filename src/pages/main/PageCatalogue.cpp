/*
 * Holds the fixed table of hosted pages and answers every lookup from it, so creation order,
 * button order and names cannot drift apart. Button order is table order with rows whose button is
 * 0 left out. The pointers and spans handed out point into the static table and stay valid for the
 * whole run.
 */
#include "pages/main/PageCatalogue.h"

#include <algorithm>
#include <vector>

#include "pages/main/PlaceholderPage.h"
#include "pages/monitor/MonitorPage.h"
#include "pages/plant/CEnvironmentPage.h"
#include "pages/plant/CModbusAddressSet.h"
#include "pages/plant/CPowerSetting.h"
#include "pages/plant/CTarnRemoteControlSetDlg.h"
#include "pages/plant/ModbusAddressRW.h"
#include "pages/plant/TarnMeterConfig.h"
#include "pages/settings/CAgreementSetDlg.h"
#include "pages/settings/CGPRSDialog.h"
#include "pages/settings/CLANDialog.h"

namespace kelvora {

namespace {

// A page joins the program by giving its row a presenter: MakePage<CFoo>
// in place of nullptr.
const PageEntry kCatalogue[] = {
    // template, presenter, slot, name, Chinese name, button, y, images, image labels
    {130,
     MakePage<CLANDialog>,
     PageSlot::Lan,
     "Harvo LAN",
     "Harvo 局域网",
     1188,
     9,
     {194, 194, 193, 193},
     "Harvo LAN",
     "Harvo LAN"},
    {900,
     MakePage<CGPRSDialog>,
     std::nullopt,
     "Harvo GPRS",
     "Harvo GPRS",
     1189,
     34,
     {212, 192, 213, 191},
     "Harvo GPRS",
     "GPRS设置"},
    {216,
     MakePage<CPowerSetting>,
     PageSlot::Power,
     "Power Settings",
     "功率设置",
     1193,
     59,
     {219, 220, 217, 218},
     "Power Settings",
     "功率设置"},
    {221,
     MakePage<CEnvironmentSetDlg>,
     PageSlot::EnvironmentSingle,
     "Environment (single address)",
     "环境监测（单地址）",
     0,
     0,
     {},
     "",
     ""},
    {231,
     MakePage<CEnvironmentDlgDistribute>,
     PageSlot::Environment,
     "Environment",
     "环境监测",
     1194,
     83,
     {224, 225, 222, 223},
     "Environment",
     "环境监测"},
    {226,
     MakePage<CAgreementSetDlg>,
     PageSlot::Protocol,
     "Argument",
     "协议设置",
     1196,
     107,
     {229, 230, 227, 228},
     "Protocol",
     "协议设置"},
    {300,
     MakePage<CModbusAddressSet>,
     PageSlot::InverterAddress,
     "PLC Setting",
     "逆变器地址管理",
     1197,
     132,
     {238, 237, 240, 239},
     "Inverter Address",
     "逆变器地址"},
    {238,
     MakePage<CTarnRemoteControlSetDlg>,
     PageSlot::RemoteControl,
     "Remote Control Set",
     "远程控制设置",
     1429,
     157,
     {242, 244, 241, 243},
     "Remote Control",
     "远程控制"},
    {107,
     MakePage<TarnMeterConfig>,
     PageSlot::MeterConfig,
     "Meter Config",
     "电表配置",
     1240,
     182,
     {251, 252, 249, 250},
     "Meter Config",
     "电表配置"},
    {255,
     MakePage<ModbusAddressRW>,
     PageSlot::ModbusHost,
     "Modbus RW",
     "Modbus 读写",
     1241,
     207,
     {5003, 5004, 5001, 5002},
     "Modbus R/W",
     "Modbus读写"},
    {MonitorPage::kTemplateId,
     MakePage<MonitorPage>,
     std::nullopt,
     "Monitor",
     "实时监视",
     1243,
     232,
     {5007, 5008, 5005, 5006},
     "Monitor",
     "实时监视"},
};

}  // namespace

// The span covers the array directly, so no copy is made.
std::span<const PageEntry> PageCatalogue() { return kCatalogue; }

std::span<const PageEntry* const> NavigationPages() {
    // Built once on the first call as a function-local static, which C++ initialises
    // thread-safely; it keeps pointers to rows of kCatalogue, which never move.
    static const std::vector<const PageEntry*> pages = [] {
        std::vector<const PageEntry*> out;
        for (const PageEntry& e : kCatalogue)
            if (e.navigationButton != 0) out.push_back(&e);
        return out;
    }();
    return pages;
}

const PageEntry* FindCatalogueEntry(int templateId) {
    // A linear scan that returns the first row with the template.
    for (const PageEntry& e : kCatalogue)
        if (e.templateId == templateId) return &e;
    return nullptr;
}

int NavigationIndexOf(int templateId) {
    const auto pages = NavigationPages();
    // Indexes follow NavigationPages, not the catalogue: template 231 is the catalogue's fifth row
    // but navigation index 3, template 400 gives 9, and template 221, which has no button, gives
    // -1.
    auto it = std::find_if(pages.begin(), pages.end(), [&](const PageEntry* e) { return e->templateId == templateId; });
    return it == pages.end() ? -1 : static_cast<int>(it - pages.begin());
}

std::unique_ptr<Page> CreateCataloguePage(const PageEntry& entry, PageContext& context) {
    // A row with a presenter builds its own page; a null factory yields a placeholder titled from
    // the row's names, so every row still gets a hosted page.
    if (entry.make) return entry.make(context);
    return std::make_unique<PlaceholderPage>(context, entry.templateId);
}

}  // namespace kelvora
