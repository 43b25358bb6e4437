#pragma once
#include <cstdint>
#include <string>

#include "pages/contract/Page.h"
#include "record/write_result.h"

namespace kelvora {

// The remote control page: five plant-level set points sent through the
// logger one command at a time (sub-array switch, active power, active
// power percentage, power factor, reactive power), and the five current
// values read back into a list.
class CTarnRemoteControlSetDlg : public Page {
public:
    static constexpr int kTemplateId = 238;

    // Control ids of template 238.
    enum : ControlId {
        kSubArrayEdit = 1208,
        kActivePowerEdit = 1207,
        kPercentEdit = 1209,
        kPowerFactorEdit = 1210,
        kReactivePowerEdit = 1211,
        kSetSubArray = 1240,
        kSetActivePower = 1188,
        kSetPercent = 1430,
        kSetPowerFactor = 1433,
        kSetReactivePower = 1431,
        kValueList = 1021,
        kReadButton = 1432,
    };

    explicit CTarnRemoteControlSetDlg(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;

    // The list rows: each row's name in the current language and the
    // session's remoteControlTexts.
    void RefreshRemoteList();

private:
    void OnSetSubArray();
    void OnSetActivePower();
    void OnSetPercent();
    void OnSetPowerFactor();
    void OnSetReactivePower();
    void OnRead();
    // A shared write: its refusal in a message box, or its event pair.
    void Report(const WriteResult& written, const WriteEvents& events);
    // A set point acts on the plant at once: asks before it is sent, naming
    // the list row (1-5) and the value. True on Yes.
    bool ConfirmSetPoint(int row, int64_t value);

    std::string subArrayText_, activePowerText_, percentText_, powerFactorText_, reactivePowerText_;
};

}  // namespace kelvora
