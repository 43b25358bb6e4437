#pragma once
#include "pages/contract/PageLayout.h"

namespace kelvora::lan {

// The LAN page's controls (template 130) in their groups: LAN configuration
// and real-time data; DRED/export control and RCR; ports, SCB and relays.
PageLayout LanPageLayout();

}  // namespace kelvora::lan
