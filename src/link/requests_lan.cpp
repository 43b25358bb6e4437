#include "link/Decoders.h"

namespace kelvora {

void RegisterLanDecoders(DecoderTable&) {}

}  // namespace kelvora
