/*
 * Shared behaviour of both environment pages; the template passed in names every control, so one
 * class serves both layouts. The constructor binds each sensor's texts and wires the enable boxes,
 * the mode box, the three buttons and the LAN message. OnInitDialog leaves the page and every
 * sensor's fields disabled until the LAN message and the enable boxes turn them on. Set pulls the
 * form, runs ValidatedConfig, where the first failing check reports in the user's language, and
 * sends the result. The chosen mode and the live values are kept in the session's EnvironmentData,
 * so both variants show the same state.
 */
#include "pages/plant/CEnvironmentPage.h"

#include <iterator>

#include "link/TarnDataLog.h"
#include "record/NumberReader.h"

namespace kelvora {

using environment::kSensors;

namespace {

// These two tables must keep the same order and length: a resolution box's entry index picks the
// factor, e.g. entry 2, "0.1", gives 0.1f.
constexpr const char* kResolutionEntries[] = {"0.001", "0.01", "0.1", "1", "10", "100", "1000"};
constexpr float kResolutionTable[] = {0.001f, 0.01f, 0.1f, 1.0f, 10.0f, 100.0f, 1000.0f};
// Seven entries; any selection outside 0..6, including none (-1), is refused by ValidatedConfig.
constexpr int kResolutions = static_cast<int>(std::size(kResolutionTable));

// The checks of Set, with their texts; the first failing one wins.
constexpr BilingualText kCountMismatch{"寄存器个数设定与使能外围设备不相同，请检查！",
                                       "The register count differs from the number of enabled sensors, please check!"};
// Used only where the template has one RTU edit for all sensors (commonRtu non-zero).
constexpr BilingualText kCommonRtuRange{" RTU地址必须在1~255范围之内，请检查！.",
                                        " RTU's Address must in Range(1~255), please check it!"};

struct RowTexts {
    BilingualText rtu, address, resolution;
};
// Indexed by the same sensor number as the template's rows; each row holds the messages of its
// RTU, address and resolution checks, in that order.
constexpr RowTexts kRowTexts[kSensors] = {
    {{"风速RTU地址必须在1~255范围之内，请检查！.", " Wind Speed RTU's Address must in Range(1~255), please check it!"},
     {"风速地址必须在0~65535内，请检查！", "Wind Speed Address must in Range(0~65535), please check it."},
     {"请选择风速的分辨率，请检查！", "Please choose the Wind Speed resolution, please check it!"}},
    {{"风向RTU地址必须在1~255范围之内，请检查！.",
      " Wind Direction RTU's Address must in Range(1~255), please check it!"},
     {"风向地址必须在0~65535内，请检查！", "Wind Direction Address must in Range(0~65535), please check it."},
     {"请选择风向的分辨率，请检查！", "Please choose the Wind Direction resolution, please check it!"}},
    {{"环温RTU地址必须在1~255范围之内，请检查！.",
      " Environment temperature RTU's Address must in Range(1~255), please check it!"},
     {"环温地址必须在0~65535内，请检查！", "Environment temperature Address must in Range(0~65535), please check it."},
     {"请选择环温的分辨率，请检查！", "Please choose the Environment temperature resolution, please check it!"}},
    {{"组温RTU地址必须在1~255范围之内，请检查！.",
      " Assembly temperature RTU's Address must in Range(1~255), please check it!"},
     {"组温地址必须在0~65535内，请检查！", "Assembly temperature Address must in Range(0~65535), please check it."},
     {"请选择组温的分辨率，请检查！", "Please choose the Assembly temperature resolution, please check it!"}},
    {{"辐射RTU地址必须在1~255范围之内，请检查！.", " Radiation RTU's Address must in Range(1~255), please check it!"},
     {"辐射地址必须在0~65535内，请检查！", "Radiation Address must in Range(0~65535), please check it."},
     {"请选择辐射的分辨率，请检查！", "Please choose the Radiation resolution, please check it!"}},
    // The daily irradiation's RTU check speaks of irradiance, as it always has.
    {{"辐射RTU地址必须在1~255范围之内，请检查！.", " Radiation RTU's Address must in Range(1~255), please check it!"},
     {"日累计辐射地址必须在0~65535内，请检查！",
      "One-day Radiation's address must in Range(0~65535), please check it."},
     {"请选择日累计辐射的分辨率，请检查！", "Please choose the One-day Radiation resolution, please check it!"}},
};

// Typed fields without a message of their own: refused by the common
// message, which names them.
constexpr NumberField kRegisterCountField{"IDC_STATIC_NUMBER_OF_REGISTER", 0, 65535};
constexpr NumberField kReadFunctionField{"IDC_STATIC_READ_FUNTION_CODE", 0, 65535};

// RTU addresses fit in uint8_t and register addresses in uint16_t, so the narrowing casts below
// keep the checked value.
constexpr int kMinRtu = 1, kMaxRtu = 255, kMaxAddress = 65535;

// A whole number within [min, max], or nothing.
std::optional<int> WholeWithin(const std::string& text, int min, int max) {
    // The range is checked on the 64-bit value before narrowing, so "300" for 1..255 gives nothing
    // rather than a wrapped number.
    const std::optional<int64_t> v = ReadWholeNumber(text);
    if (!v || *v < min || *v > max) return std::nullopt;
    return static_cast<int>(*v);
}

}  // namespace

std::span<const char* const> CEnvironmentPage::ResolutionEntries() { return kResolutionEntries; }
std::span<const float> CEnvironmentPage::ResolutionTable() { return kResolutionTable; }

CEnvironmentPage::CEnvironmentPage(PageContext& context, const EnvironmentTemplate& layout)
    : Page(context, layout.templateId), template_(layout) {
    // In the one-address variant row.rtu is 0, so no RTU text is bound for that row and its
    // rtuTexts_ entry stays unused.
    for (int k = 0; k < kSensors; ++k) {
        const EnvironmentRow& row = template_.rows[k];
        if (row.rtu) BindText(row.rtu, &rtuTexts_[k]);
        BindText(row.address, &addressTexts_[k]);
        BindText(row.value, &valueTexts_[k]);
        // k is captured by value, so each enable box's handler knows its own row.
        OnClick(row.enable, [this, k] { OnEnableBox(k); });
    }
    BindText(template_.registerCount, &registerCountText_);
    BindText(template_.readFunction, &readFunctionText_);
    if (template_.commonRtu) BindText(template_.commonRtu, &commonRtuText_);

    On(template_.modeCombo, Notify::SelectionChanged, [this] { OnModeChanged(); });
    OnClick(template_.set, [this] { OnSetConfig(); });
    OnClick(template_.cancel, [this] { OnCancelConfig(); });
    OnClick(template_.read, [this] { OnReadValues(); });
    // A non-zero first argument means the logger is connected; the handler answers 0.
    OnMessage(kMsgLanToEnvironment, [this](uintptr_t connected, intptr_t) {
        EnableEnvironmentPage(connected != 0);
        return 0L;
    });
}

void CEnvironmentPage::OnInitDialog() {
    ApplyLanguage();
    // Every resolution box is refilled with the seven entries and none selected, so a sensor
    // cannot be set until one is chosen.
    for (const EnvironmentRow& row : template_.rows) {
        View().ResetCombo(row.resolution);
        for (const char* entry : kResolutionEntries) View().AddComboEntry(row.resolution, entry);
    }
    // Usable once the LAN page reports the logger connected; every sensor
    // starts disabled.
    EnableEnvironmentPage(false);
    // A control id of 0, the RTU of the one-address variant, is skipped. enabledSensorCount_ stays
    // 0 until an enable box is clicked.
    for (const EnvironmentRow& row : template_.rows) {
        for (ControlId id : {row.rtu, row.address, row.resolution, row.unit})
            if (id) View().Enable(id, false);
    }
    UpdateData(false);
}

void CEnvironmentPage::ApplyLanguage() {
    RelabelControls();
    // Resetting also clears the selection, which SelectSessionMode restores. The entries are added
    // in ModeEntry order: index 0 one address, index 1 per sensor.
    View().ResetCombo(template_.modeCombo);
    View().AddComboEntry(template_.modeCombo, Text("IDC_COMBOX_MODE_CHOOSE_1"));
    View().AddComboEntry(template_.modeCombo, Text("IDC_COMBOX_MODE_CHOOSE_2"));
    SelectSessionMode();
}

// Hiding does nothing; only showing the page resyncs it with the session.
void CEnvironmentPage::OnShowWindow(bool show) {
    if (!show) return;
    SelectSessionMode();
    ShowSessionValues();
}

void CEnvironmentPage::EnableEnvironmentPage(bool enable) {
    for (ControlId id : template_.pageControls) View().Enable(id, enable);
}

void CEnvironmentPage::SelectSessionMode() {
    const int mode = Session().Store<EnvironmentData>().Get().EnvironmentMode;
    // Any other stored value leaves the box with no selection (-1).
    View().SetComboSelection(template_.modeCombo, mode == kOneAddressEntry || mode == kPerSensorEntry ? mode : -1);
}

void CEnvironmentPage::ShowSessionValues() {
    // Reading the form first keeps the edits the user typed, as UpdateData(false) writes every
    // bound text back; only the live values are replaced.
    UpdateData(true);
    valueTexts_ = Session().Store<EnvironmentData>().Get().environmentTexts;
    UpdateData(false);
}

void CEnvironmentPage::Report(const BilingualText& text) {
    // The Chinese text only when the language is Chinese, the English text in any other.
    ShowMessageText(LanguageIsChinese() ? text.chinese : text.english);
}

// ---------------------------------------------------------------- handlers

void CEnvironmentPage::OnEnableBox(int row) {
    const EnvironmentRow& r = template_.rows[row];
    const bool on = Checked(r.enable);
    for (ControlId id : {r.rtu, r.address, r.resolution, r.unit})
        if (id) View().Enable(id, on);
    // Counted from the boxes, so the count cannot drift from what they show.
    enabledSensorCount_ = 0;
    // With boxes 1, 3 and 5 ticked the count is 3, which the typed register count must equal for
    // Set to go on.
    for (const EnvironmentRow& each : template_.rows) enabledSensorCount_ += Checked(each.enable) ? 1 : 0;
}

void CEnvironmentPage::OnModeChanged() {
    const int entry = View().ComboSelection(template_.modeCombo);
    // No selection (-1) or an unknown entry changes nothing.
    if (entry != kOneAddressEntry && entry != kPerSensorEntry) return;
    Session().Store<EnvironmentData>().Update([entry](EnvironmentData& d) { d.EnvironmentMode = entry; });
    // The mode is stored before the main window switches, so the variant shown finds it through
    // SelectSessionMode.
    Windows().TellMainWindow(entry == kOneAddressEntry ? EnvironmentVariant::OneAddress
                                                       : EnvironmentVariant::PerSensor);
}

std::optional<EnvironmentConfig> CEnvironmentPage::ValidatedConfig() {
    const auto count = ReadTypedWhole(registerCountText_, kRegisterCountField);
    // A refused register count returns with no message here.
    if (!count) return std::nullopt;
    // E.g. a register count of 4 with three boxes ticked gets the mismatch message and nothing is
    // sent.
    if (*count != enabledSensorCount_) {
        Report(kCountMismatch);
        return std::nullopt;
    }
    EnvironmentConfig config;
    config.mode = template_.mode;
    config.registerCount = static_cast<uint16_t>(*count);
    // Only the one-address variant has a common RTU edit to check.
    if (template_.commonRtu) {
        const auto rtu = WholeWithin(commonRtuText_, kMinRtu, kMaxRtu);
        if (!rtu) {
            Report(kCommonRtuRange);
            return std::nullopt;
        }
        config.commonRtuAddress = static_cast<uint8_t>(*rtu);
    }
    for (int k = 0; k < kSensors; ++k) {
        const EnvironmentRow& row = template_.rows[k];
        if (!Checked(row.enable)) continue;  // sent as a disabled sensor
        EnvironmentSensor& sensor = config.sensors[k];
        // Per-sensor RTU: range 1 to 255, stored in a 16-bit field.
        if (row.rtu) {
            const auto rtu = WholeWithin(rtuTexts_[k], kMinRtu, kMaxRtu);
            if (!rtu) {
                Report(kRowTexts[k].rtu);
                return std::nullopt;
            }
            sensor.rtuAddress = static_cast<uint16_t>(*rtu);
        }
        const auto address = WholeWithin(addressTexts_[k], 0, kMaxAddress);
        if (!address) {
            Report(kRowTexts[k].address);
            return std::nullopt;
        }
        // The entry index, -1 when nothing is chosen.
        const int resolution = View().ComboSelection(row.resolution);
        if (resolution < 0 || resolution >= kResolutions) {
            Report(kRowTexts[k].resolution);
            return std::nullopt;
        }
        // The sensor is marked enabled only after all three of its checks pass; any failure
        // returns before a config leaves this method.
        sensor.enabled = true;
        sensor.registerAddress = static_cast<uint16_t>(*address);
        sensor.resolution = kResolutionTable[resolution];
    }
    // The read function code is checked last, so the rows' messages come before this field's.
    const auto function = ReadTypedWhole(readFunctionText_, kReadFunctionField);
    if (!function) return std::nullopt;
    config.readFunctionCode = static_cast<uint16_t>(*function);
    return config;
}

void CEnvironmentPage::OnSetConfig() {
    // The texts are pulled first; ValidatedConfig reads the bound strings, not the controls.
    UpdateData(true);
    const std::optional<EnvironmentConfig> config = ValidatedConfig();
    if (!config) return;
    // LogOutcome takes its message pairs English first, the reverse of BilingualText's order.
    LogOutcome(SetEnvironmentConfig(Session(), *config),
               {"Set Environmental monitoring parameter Successfully!", "设置环测参数成功!"},
               {"Set Environmental monitoring parameter unsuccessfully!", "设置环测参数失败!"});
}

void CEnvironmentPage::OnCancelConfig() {
    // The button does not undo the form: it clears the logger's setup.
    if (!Confirm(
            "Clear the environment sensor setup in the logger? The logger then reads no environment sensor "
            "until it is set again; the form keeps the values shown.",
            "清除数采中的环境监测传感器设置？之后数采不再读取任何环境传感器，直到重新设置；页面上的数值保持不变。"))
        return;
    UpdateData(true);
    LogOutcome(ResetEnvironmentConfig(Session()),
               {"Cancel Environmental monitoring parameter Successfully!", "重置环测参数成功!"},
               {"Cancel Environmental monitoring parameter unsuccessfully!", "重置环测参数失败!"});
}

void CEnvironmentPage::OnReadValues() {
    // 0 means success; only then are the session's fresh values copied into the form, and the
    // outcome is logged either way.
    const int result = GetEnvironmentData(Session());
    if (result == 0) ShowSessionValues();
    LogOutcome(result, {"Get real time environmental monitoring parameter Successfully!", "获取实时环测数据成功!"},
               {"Get real time environmental monitoring parameter unsuccessfully!", "获取实时环测数据失败!"});
}

}  // namespace kelvora
