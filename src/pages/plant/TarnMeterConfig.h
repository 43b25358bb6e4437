#pragma once
#include <array>
#include <optional>
#include <span>
#include <string>

#include "link/requests_meter.h"
#include "pages/contract/Page.h"

namespace kelvora {

// The precision block of the meter table: one little-endian single per
// quantity, as the last read of the register table or the last Set left it.
// It lasts as long as the session (the program's run), not the page's texts:
// a Set keeps the slots of quantities without a chosen precision. A slot
// that neither a read nor a choice filled is never sent: Set refuses it by
// name. Reach it as session.Store<MeterPrecisions>().
struct MeterPrecisions {
    meter::PrecisionBlock block{};
    std::array<bool, meter::kQuantities> known{};
};

// The meter configuration page: for each of 22 quantities the meter's
// register address and a precision factor, sent to the logger as its meter
// table; the table read back; the meter's values read through the logger.
class TarnMeterConfig : public Page {
public:
    static constexpr int kTemplateId = 107;
    static constexpr int kPrecisionItems = 7;

    // Buttons of template 107.
    enum : ControlId {
        kReadRegisters = 1504,
        kSet = 1503,
        kReadValues = 1186,
        // The column headings, relabelled.
        kAddressHeading = 1540,
        kPrecisionHeading = 1541,
        kValueHeading = 1542,
    };

    // One quantity's controls, its label's key and caption and its unit.
    struct Quantity {
        const char* key;
        ControlId label, address, precision, value, unit;
        const char* caption;
        const char* unitCaption;  // empty: no unit (power factors)
    };
    static std::span<const Quantity, meter::kQuantities> Quantities();
    // The combo items and their factors, in item order.
    static std::span<const char* const, kPrecisionItems> PrecisionItems();
    static std::span<const float, kPrecisionItems> PrecisionFactors();

    explicit TarnMeterConfig(PageContext& context);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;
    void OnGroupsRestored(const std::vector<std::string>& groups) override;

private:
    void OnSet();
    void OnReadRegisters();
    void OnReadValues();

    // Fills a precision combo with the items, and `unlisted` as one more
    // item (kPrecisionItems) when the logger's precision is none of them.
    void FillPrecisionCombo(ControlId combo, const std::optional<std::string>& unlisted);

    std::array<std::string, meter::kQuantities> addressTexts_, precisionTexts_, valueTexts_;
    // The factor behind a combo's extra item: a precision read from the
    // logger that matches no item, kept as read.
    std::array<std::optional<float>, meter::kQuantities> unlistedFactors_;
};

}  // namespace kelvora
