#pragma once
#include <string>
#include <vector>

#include "pages/contract/Page.h"
#include "pages/plant/modbus_register_maps.h"

namespace kelvora {

// One register page of the Modbus host: reads its whole block of holding
// registers from the inverter at the typed Modbus address, shows each
// register in its edit, and writes the whole block back. Set refuses to
// write before a successful read of this page.
class CModbusRWPart : public Page {
public:
    CModbusRWPart(PageContext& context, const modbus_maps::RegisterPageMap& map);

    PageLayout Layout() const override;
    void OnInitDialog() override;
    void ApplyLanguage() override;

    const modbus_maps::RegisterPageMap& Map() const { return map_; }
    bool ReadDone() const { return readDone_; }

private:
    void OnRead();
    void OnSet();
    // The layout table of this page's block length, after a read of it.
    std::vector<std::string> DecodedBlock() const;

    const modbus_maps::RegisterPageMap& map_;
    std::string addressText_;
    std::vector<std::string> registerTexts_;  // in register order; never resized, bound to the edits
    bool readDone_ = false;
};

// Grid protection, 41500-41530 (template 256).
class CModbusRWPart1 : public CModbusRWPart {
public:
    static constexpr int kTemplateId = 256;
    explicit CModbusRWPart1(PageContext& context) : CModbusRWPart(context, modbus_maps::Part1()) {}
};

// QU curve, 41650-41660 (template 257).
class CModbusRWPart2 : public CModbusRWPart {
public:
    static constexpr int kTemplateId = 257;
    explicit CModbusRWPart2(PageContext& context) : CModbusRWPart(context, modbus_maps::Part2()) {}
};

// PU curve, 41680-41691 (template 258).
class CModbusRWPart3 : public CModbusRWPart {
public:
    static constexpr int kTemplateId = 258;
    explicit CModbusRWPart3(PageContext& context) : CModbusRWPart(context, modbus_maps::Part3()) {}
};

// Export limit switch, 41327 (template 259).
class CModbusRWPart4 : public CModbusRWPart {
public:
    static constexpr int kTemplateId = 259;
    explicit CModbusRWPart4(PageContext& context) : CModbusRWPart(context, modbus_maps::Part4()) {}
};

}  // namespace kelvora
