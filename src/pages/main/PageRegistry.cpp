#include "pages/contract/PageRegistry.h"

#include <algorithm>

#include "pages/plant/CPowerSetting.h"
#include "pages/settings/CLANDialog.h"

// Hosted pages, one line each: { template id, MakePage<PresenterClass> }.
// Templates of the main window's page table without a line are hosted as
// placeholder pages.

namespace kelvora {

const std::vector<PageRegistration>& RegisteredPages() {
    static const std::vector<PageRegistration> pages = {
        {CPowerSetting::kTemplateId, MakePage<CPowerSetting>},
        {CLANDialog::kTemplateId, MakePage<CLANDialog>},
    };
    return pages;
}

std::unique_ptr<Page> CreateRegisteredPage(int templateId, PageContext& context) {
    const auto& pages = RegisteredPages();
    auto it = std::find_if(pages.begin(), pages.end(),
                           [templateId](const PageRegistration& r) { return r.templateId == templateId; });
    if (it == pages.end()) return nullptr;
    return it->make(context);
}

}  // namespace kelvora
