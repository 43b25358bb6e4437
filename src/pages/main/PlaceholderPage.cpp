/*
 * A page for catalogue rows without a presenter, showing a title and a not-available message that
 * both follow the language.
 */
#include "pages/main/PlaceholderPage.h"

#include "pages/main/PageCatalogue.h"

namespace kelvora {

PlaceholderPage::PlaceholderPage(PageContext& context, int templateId) : Page(context, templateId) {}

std::string PlaceholderPage::Name(int templateId, bool chinese) {
    if (const PageEntry* entry = FindCatalogueEntry(templateId)) return chinese ? entry->chineseName : entry->name;
    // Templates not in the catalogue get a generic title; for example, 999 gives "Page 999".
    return "Page " + std::to_string(templateId);
}

PageLayout PlaceholderPage::Layout() const {
    PageLayout l;
    l.templateId = TemplateId();
    // Built in English; ApplyLanguage, called from OnInitDialog, rewrites both texts.
    l.Group(GroupBox(0), TitleLabel(kTitleId, Name(TemplateId(), false))).Row({Label(kMessageId, "")});
    return l;
}

void PlaceholderPage::ApplyLanguage() {
    const bool chinese = LanguageIsChinese();
    View().SetText(kTitleId, Name(TemplateId(), chinese));
    View().SetText(kMessageId, chinese ? "此页面在本版本中尚不可用。" : "This page is not available in this build.");
}

}  // namespace kelvora
