#pragma once
#include <string>

#include "pages/contract/Page.h"

namespace kelvora {

// Adds an inverter to the session's address list or edits one (template
// 301). Accepting checks the serial number and the two numbers, changes the
// list and gives every record the box number typed; nothing is sent.
class CAddInverterDlg : public Page {
public:
    static constexpr int kTemplateId = 301;
    enum class Mode { Add, Edit };
    enum : ControlId {
        kSerialLabel = 306,
        kSerialEdit = 302,
        kBoxLabel = 305,
        kBoxEdit = 303,
        kAddressLabel = 307,
        kAddressEdit = 304,
    };

    // `index`: the record edited (Mode::Edit), pre-filled from the list.
    CAddInverterDlg(PageContext& context, Mode mode, int index = -1);

    PageLayout Layout() const override;
    void OnInitDialog() override;

protected:
    void OnOK() override;

private:
    Mode mode_;
    int index_;
    std::string serialText_, boxText_, addressText_;
};

}  // namespace kelvora
