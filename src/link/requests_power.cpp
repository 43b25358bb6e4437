#include "link/Decoders.h"

namespace kelvora {

void RegisterPowerDecoders(DecoderTable&) {}

}  // namespace kelvora
