#pragma once
#include "pages/contract/Page.h"

namespace kelvora {

// Picks the date and time for Set Time; after the user confirmed it
// (CTimeConfirm) it stores the time in the session and ends with OK.
class TarnSyncTimeDlg : public Page {
public:
    static constexpr int kTemplateId = 150;
    static constexpr ControlId kPicker = 1087, kOkButton = 1088, kCancelButton = 1089;
    static constexpr const char* kPickerFormat = "yyyy-MM-dd HH:mm:ss ";

    explicit TarnSyncTimeDlg(PageContext& context);
    PageLayout Layout() const override;
    void OnInitDialog() override;

private:
    void OnConfirm();
    // Enter runs the default button 1088.
    void OnOK() override { OnConfirm(); }
};

// The local date and time now.
DateTime LocalNow();

}  // namespace kelvora
