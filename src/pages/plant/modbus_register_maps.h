#pragma once
#include <cstdint>
#include <span>

#include "pages/contract/Page.h"

// The four register pages of the Modbus host: which block each reads and
// writes, which edit shows which register, and the texts of each.
namespace kelvora::modbus_maps {

struct RegisterField {
    uint16_t reg;
    ControlId edit;
    ControlId label;
    const char* key;      // language-file key of the label
    const char* caption;  // the template's caption
    bool isSigned = false;
};

struct GroupFrame {
    ControlId id;
    const char* key;
    const char* caption;
    size_t firstField;  // index into the fields of the first register it frames
};

struct RegisterPageMap {
    int templateId;
    const char* tabText;  // not localised
    uint16_t start;
    uint16_t count;
    ControlId addressLabel, addressEdit, readButton, setButton;
    const char* addressKey;
    const char* readKey;
    const char* setKey;
    std::span<const RegisterField> fields;  // in register order, count of them
    std::span<const GroupFrame> groups;     // Part1 only
    EventPair readSuccess, readFailure, setSuccess, setFailure;
};

const RegisterPageMap& Part1();
const RegisterPageMap& Part2();
const RegisterPageMap& Part3();
const RegisterPageMap& Part4();

}  // namespace kelvora::modbus_maps
