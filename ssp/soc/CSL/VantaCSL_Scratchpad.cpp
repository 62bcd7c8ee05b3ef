// AHB scratchpad register operations.
#include "VantaCSL_Scratchpad.h"

// Clears one AHB control bit by read-modify-write of the whole 32-bit register, so the
// neighbouring bits keep their values.
VANTA_AHB_SCRATCHPAD_REG_s* const _pVantaScratchpad_Reg =
    reinterpret_cast<VANTA_AHB_SCRATCHPAD_REG_s*>(VANTA_AHB_SCRATCHPAD_BASE_ADDR);

int VantaCSL_ScratchpadClearVoutSwReset(void)
{
    VANTA_AHB_CTRL_REG_u AhbCtrl = VantaReg_Read(&_pVantaScratchpad_Reg->AhbCtrl);
    AhbCtrl.Bits.VoutSwReset = 0U;
    VantaReg_Write(&_pVantaScratchpad_Reg->AhbCtrl, AhbCtrl);
    return 0;
}
