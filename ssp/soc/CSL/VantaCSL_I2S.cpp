// Audio block register operations: the flash DMA enable.
#include "VantaCSL_I2S.h"

VANTA_I2S_REG_s* const _pVantaI2S_Reg = reinterpret_cast<VANTA_I2S_REG_s*>(VANTA_I2S_BASE_ADDR);

// Clears FdmaBurst, then DmaBootSel: the flash DMA is no longer held by the boot path.
void VantaCSL_FdmaEnable(VANTA_I2S_REG_s* pI2sReg)
{
    VANTA_I2S_BITMUX_MODE24_REG_u Mode = VantaReg_Read(&pI2sReg->BitmuxMode24);
    Mode.Bits.FdmaBurst = 0;
    VantaReg_Write(&pI2sReg->BitmuxMode24, Mode);
    Mode = VantaReg_Read(&pI2sReg->BitmuxMode24);
    Mode.Bits.DmaBootSel = 0;
    VantaReg_Write(&pI2sReg->BitmuxMode24, Mode);
}
