// Watchdog register operations.
#include "VantaCSL_WDT.h"
#include "VantaCSL_RCT.h"

// Clears the recorded watchdog reset by writing 1 to its status bit, with UnlockWdtClear set
// before the access and taken back after it.
VANTA_WDT_REG_s* const _pVantaWDT_Reg = reinterpret_cast<VANTA_WDT_REG_s*>(0xe800c000);

void VantaCSL_WdtClearWdtResetStatus(void)
{
    VantaReg_WriteData(&_pVantaRCT_Reg->UnlockWdtClear, 1U);
    VANTA_WDT_RESET_REG_u Reset;
    Reset.Data = VantaReg_ReadData(&_pVantaRCT_Reg->WdtReset);
    Reset.Bits.WdtReset = 1;
    VantaReg_WriteData(&_pVantaRCT_Reg->WdtReset, Reset.Data);
    VantaReg_WriteData(&_pVantaRCT_Reg->UnlockWdtClear, 0U);
}
