#pragma once
#include <memory>
#include <vector>

#include "pages/contract/Page.h"

namespace kelvora {

// The pages the main window hosts, by template id. A page joins the program
// with one line in pages/main/PageRegistry.cpp; a template without a line is
// hosted as a placeholder page that says it is not available in this build.
using PageFactory = std::unique_ptr<Page> (*)(PageContext&);

struct PageRegistration {
    int templateId;
    PageFactory make;
};

template <class P>
std::unique_ptr<Page> MakePage(PageContext& context) {
    return std::make_unique<P>(context);
}

const std::vector<PageRegistration>& RegisteredPages();
// Null when no page is registered for the template.
std::unique_ptr<Page> CreateRegisteredPage(int templateId, PageContext& context);

}  // namespace kelvora
