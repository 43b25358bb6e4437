#include "pages/main/PlaceholderPage.h"

#include <array>

namespace kelvora {

namespace {
struct PageName {
    int templateId;
    const char* english;
    const char* chinese;
};
constexpr std::array<PageName, 10> kNames = {{
    {130, "Harvo LAN", "Harvo 局域网"},
    {900, "Harvo GPRS", "Harvo GPRS"},
    {216, "Power Settings", "功率设置"},
    {221, "Environment (single address)", "环境监测（单地址）"},
    {231, "Environment", "环境监测"},
    {226, "Argument", "协议设置"},
    {300, "PLC Setting", "逆变器地址管理"},
    {238, "Remote Control Set", "远程控制设置"},
    {107, "Meter Config", "电表配置"},
    {255, "Modbus RW", "Modbus 读写"},
}};
}  // namespace

PlaceholderPage::PlaceholderPage(PageContext& context, int templateId) : Page(context, templateId) {}

std::string PlaceholderPage::Name(int templateId, bool chinese) {
    for (const auto& n : kNames)
        if (n.templateId == templateId) return chinese ? n.chinese : n.english;
    return "Page " + std::to_string(templateId);
}

PageLayout PlaceholderPage::Layout() const {
    PageLayout l;
    l.templateId = TemplateId();
    l.Group(GroupBox(0), TitleLabel(kTitleId, Name(TemplateId(), false))).Row({Label(kMessageId, "")});
    return l;
}

void PlaceholderPage::ApplyLanguage() {
    const bool chinese = LanguageIsChinese();
    View().SetText(kTitleId, Name(TemplateId(), chinese));
    View().SetText(kMessageId, chinese ? "此页面在本版本中尚不可用。" : "This page is not available in this build.");
}

}  // namespace kelvora
