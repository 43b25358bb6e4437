#pragma once
#include <string>

#include "pages/contract/Page.h"

namespace kelvora {

// Stands in for a page whose presenter is not part of this build: a page
// titled with its name that says so, in the current language.
class PlaceholderPage : public Page {
public:
    static constexpr ControlId kTitleId = 100, kMessageId = 101;

    PlaceholderPage(PageContext& context, int templateId);
    PageLayout Layout() const override;
    void OnInitDialog() override { ApplyLanguage(); }
    void ApplyLanguage() override;

    // The page's name for a template of the main window's page table.
    static std::string Name(int templateId, bool chinese);
};

}  // namespace kelvora
