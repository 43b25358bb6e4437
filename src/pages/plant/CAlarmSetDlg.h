#pragma once
#include "pages/contract/Page.h"

namespace kelvora {

// Scratch: the alarm thresholds page of the "Adding a page" walk-through.
class CAlarmSetDlg : public Page {
public:
    static constexpr int kTemplateId = 262;
    static constexpr ControlId kTitle = 1600, kLimitLabel = 1601, kLimitEdit = 1602, kSet = 1603;

    explicit CAlarmSetDlg(PageContext& context);
    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override { RelabelControls(); }

private:
    void OnSet();
    std::string limitText_;
};

}  // namespace kelvora
