#pragma once
#include "pages/contract/PageView.h"

namespace kelvora {

class Page;

// Builds the views of hosted pages: the main window's pages, and pages that
// live inside a control of another page (a tab control).
class PageHost {
public:
    virtual ~PageHost() = default;
    // Builds the page's view from its layout, hidden, as a child of the
    // main window's page area (parent null) or of control `container` of
    // `parent`, and attaches it to the page. The view lives as long as the
    // host; the page must not outlive it.
    virtual PageView* CreatePageView(Page& page, Page* parent = nullptr, ControlId container = 0) = 0;
};

}  // namespace kelvora
