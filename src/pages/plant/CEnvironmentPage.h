#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>

#include "link/requests_environment.h"
#include "pages/contract/Page.h"

namespace kelvora {

// A check's message in the two languages the environment pages speak: the
// Chinese text in Chinese, the English text in every other language.
struct BilingualText {
    const char* chinese;
    const char* english;
};

// One sensor row of an environment page's template.
struct EnvironmentRow {
    const char* key;  // the sensor's label, in both sections
    ControlId label, enable;
    ControlId rtu;  // 0: the template has one RTU address for all sensors
    ControlId address, resolution, unit;
    ControlId valueLabel, value, valueUnit;
    const char* caption;
    const char* unitCaption;
};

// What tells the two environment pages apart: their template, controls,
// keys and addressing mode.
struct EnvironmentTemplate {
    int templateId;
    uint8_t mode;  // environment::kAddressPerSensor or kOneAddressForAll
    std::array<EnvironmentRow, environment::kSensors> rows;
    ControlId modeCombo, registerCount, readFunction, set, cancel, read;
    ControlId commonRtu;  // 0 where every row has its own
    // What EnableEnvironmentPage enables together (the rows' address,
    // resolution and unit controls follow their enable boxes instead).
    std::span<const ControlId> pageControls;
};

// The environment monitor page: for each of six sensors (wind speed and
// direction, ambient and module temperature, irradiance, daily irradiation)
// whether the logger polls it, at which Modbus RTU and register address and
// with which resolution; the configuration cleared; the live values read.
// Two variants share this behaviour: CEnvironmentDlgDistribute (one RTU
// address per sensor) and CEnvironmentSetDlg (one for all). Their mode box
// chooses between them (message 1229 to the main window); both keep the
// chosen entry and the live values in the session's EnvironmentData. The
// LAN page enables them with message 1228 while the logger is connected.
class CEnvironmentPage : public Page {
public:
    // The mode box's entries, and the variant each one shows.
    enum ModeEntry : int { kOneAddressEntry = 0, kPerSensorEntry = 1 };

    CEnvironmentPage(PageContext& context, const EnvironmentTemplate& layout);

    void OnInitDialog() override;
    // Relabels the page and refills the mode box, selecting the session's mode.
    void ApplyLanguage() override;
    // Shown again: the mode box and the live values follow the session, as
    // the other variant may have changed them.
    void OnShowWindow(bool show) override;

    // Enables or disables the page as a whole (message 1228).
    void EnableEnvironmentPage(bool enable);
    int EnabledSensorCount() const { return enabledSensorCount_; }
    const EnvironmentTemplate& Template() const { return template_; }

    static std::span<const char* const> ResolutionEntries();
    static std::span<const float> ResolutionTable();

private:
    void OnEnableBox(int row);
    void OnModeChanged();
    void OnSetConfig();
    void OnCancelConfig();
    void OnReadValues();
    // The configuration the page's texts describe, or nothing after the
    // first failing check's message.
    std::optional<EnvironmentConfig> ValidatedConfig();
    void Report(const BilingualText& text);
    void SelectSessionMode();
    void ShowSessionValues();

    const EnvironmentTemplate& template_;
    int enabledSensorCount_ = 0;
    std::array<std::string, environment::kSensors> rtuTexts_, addressTexts_, valueTexts_;
    std::string registerCountText_, readFunctionText_, commonRtuText_;
};

// Template 231: one RTU address per sensor; the page the environment
// navigation button shows at start.
class CEnvironmentDlgDistribute : public CEnvironmentPage {
public:
    static constexpr int kTemplateId = 231;
    explicit CEnvironmentDlgDistribute(PageContext& context);
    PageLayout Layout() const override;
    // The page starts in its own mode: one RTU address per sensor.
    void OnInitDialog() override;
};

// Template 221: one RTU address for all sensors.
class CEnvironmentSetDlg : public CEnvironmentPage {
public:
    static constexpr int kTemplateId = 221;
    explicit CEnvironmentSetDlg(PageContext& context);
    PageLayout Layout() const override;
};

}  // namespace kelvora
