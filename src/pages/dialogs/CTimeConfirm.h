#pragma once
#include "pages/contract/Page.h"

namespace kelvora {

// "Is the current time correct?" with Yes (1, OK) and No (2, Cancel).
class CTimeConfirm : public Page {
public:
    static constexpr int kTemplateId = 214;
    static constexpr ControlId kQuestion = 1264;

    explicit CTimeConfirm(PageContext& context) : Page(context, kTemplateId) {}
    PageLayout Layout() const override;
    void OnInitDialog() override;
};

}  // namespace kelvora
