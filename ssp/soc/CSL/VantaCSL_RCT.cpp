// The reset-clock-power register block.
#include "VantaCSL_RCT.h"

VANTA_RCT_REG_s* const _pVantaRCT_Reg = reinterpret_cast<VANTA_RCT_REG_s*>(VANTA_RCT_BASE_ADDR);
