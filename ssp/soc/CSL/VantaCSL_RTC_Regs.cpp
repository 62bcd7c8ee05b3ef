// The real-time clock and power controller register block.
#include "VantaCSL_RTC_Regs.h"

VANTA_RTC_REG_s* const _pVantaPWC_Reg = reinterpret_cast<VANTA_RTC_REG_s*>(VANTA_RTC_BASE_ADDR);
