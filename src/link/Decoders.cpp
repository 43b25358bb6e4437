/*
 * Collects the response decoders into one table keyed by function code; the first registration of
 * a code wins and later ones are recorded as collisions.
 */
#include "link/Decoders.h"

namespace kelvora {

bool DecoderTable::Register(uint8_t function, Decoder decoder) {
    // emplace leaves an existing entry in place, so the order of calls in BuildDecoderTable
    // decides which decoder a duplicated code keeps.
    bool added = decoders_.emplace(function, decoder).second;
    if (!added) collisions_.push_back(function);
    return added;
}

Decoder DecoderTable::Find(uint8_t function) const {
    auto it = decoders_.find(function);
    return it == decoders_.end() ? nullptr : it->second;
}

DecoderTable BuildDecoderTable() {
    DecoderTable t;
    RegisterSessionDecoders(t);
    RegisterLanDecoders(t);
    RegisterPowerDecoders(t);
    RegisterModbusDecoders(t);
    RegisterAddressDecoders(t);
    RegisterProtocolDecoders(t);
    RegisterRemoteDecoders(t);
    RegisterGprsDecoders(t);
    RegisterMeterDecoders(t);
    RegisterEnvironmentDecoders(t);
    return t;
}

const DecoderTable& AllDecoders() {
    // Built once, on the first call; every later call returns the same table.
    static const DecoderTable table = BuildDecoderTable();
    return table;
}

}  // namespace kelvora
