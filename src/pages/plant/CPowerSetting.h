#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>

#include "pages/contract/Page.h"
#include "record/write_result.h"

namespace kelvora {

// The power settings page: active-power limit, power-factor output,
// reactive-power compensation (switch, CT ratio, target factor, grid
// feedback), UK safety parameters and CLS reset, meter wiring, and the
// communication timeout of export control. The LAN page drives its
// compensation controls with message 1225; it tells the LAN page about a
// switch with 1224.
class CPowerSetting : public Page {
public:
    static constexpr int kTemplateId = 216;

    // Control ids of template 216.
    enum : ControlId {
        kActivePowerEdit = 1205,
        kPfOutputEdit = 1206,
        kCtEdit = 1207,
        kPfEdit = 1208,
        kPfFeedbackEdit = 1209,
        kCapacityEdit = 1210,
        kLimitCurrentEdit = 1211,
        kTimeoutEdit = 1212,
        kSetActivePower = 1000,
        kSetPfOutput = 1001,
        kSetCtAndPf = 1002,
        kReadCtAndPf = 1003,
        kReadFeedback = 1004,
        kCompensationCheck = 1251,
        kSetUkSafety = 1591,
        kReadUkSafety = 1011,
        kResetCls = 1240,
        kLowVoltageRadio = 1592,
        kHighVoltageRadio = 1593,
        kSinglePhaseRadio = 1594,
        kThreeWireThreePhaseRadio = 1595,
        kThreeWireFourPhaseRadio = 1599,
        kSetWiring = 1597,
        kReadWiring = 1012,
        kTimeoutEnableCheck = 1600,
        kSetTimeout = 1598,
        kReadTimeout = 1013,
    };

    explicit CPowerSetting(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;

    // Enables or disables the active-power, PF-output and compensation
    // controls together; UK safety, wiring and timeout stay usable.
    void EnableCompensationGroup(bool enable);

    // Message 1225 from the LAN page; always 0.
    long OnLanMessage(LanToPower action, bool on);

    // --- the bytes of the last successful reads
    uint8_t EnvironmentByte() const { return environment_; }
    uint8_t WiringByte() const { return wiring_; }
    uint8_t TimeoutEnableByte() const { return timeoutEnable_; }

private:
    void OnSetActivePower();
    void OnSetPfOutput();
    void OnSetCtAndPowerFactor();
    void OnReadCtAndPowerFactor();
    void OnReadFeedback();
    void OnCompensationSwitch();
    void SwitchCompensationOn();
    void SwitchCompensationOff();
    void OnSetUkSafety();
    void OnReadUkSafety();
    void OnResetCls();
    void OnSetWiring();
    void OnReadWiring();
    void OnSetTimeout();
    void OnReadTimeout();

    bool CompensationFlag() const;
    // A checked write: its refusal shown, or its outcome logged with the pair.
    void Report(const WriteResult& written, const WriteEvents& events);
    // Writes the page texts of these edits into them, and no others.
    void ShowFields(std::initializer_list<ControlId> ids);
    // Check box 1251 follows the session's PowerCompensationFlag.
    void ShowCompensationFlag();

    std::string activePowerText_, pfOutputText_, ctText_, pfText_, pfFeedbackText_;
    std::string capacityText_, limitCurrentText_, timeoutText_;
    uint8_t environment_ = 0, wiring_ = 0, timeoutEnable_ = 0;
};

}  // namespace kelvora
