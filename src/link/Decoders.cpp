#include "link/Decoders.h"

namespace kelvora {

bool DecoderTable::Register(uint8_t function, Decoder decoder) {
    return decoders_.emplace(function, decoder).second;
}

Decoder DecoderTable::Find(uint8_t function) const {
    auto it = decoders_.find(function);
    return it == decoders_.end() ? nullptr : it->second;
}

const DecoderTable& AllDecoders() {
    static const DecoderTable table = [] {
        DecoderTable t;
        RegisterSessionDecoders(t);
        RegisterLanDecoders(t);
        RegisterPowerDecoders(t);
        return t;
    }();
    return table;
}

}  // namespace kelvora
