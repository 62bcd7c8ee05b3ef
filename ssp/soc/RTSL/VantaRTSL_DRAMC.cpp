// DRAM controller start: the DRAM already runs (the program executes from it), so the start
// values are written without read-back or wait.
#include "VantaRTSL_DRAMC.h"
#include "VantaPort.h"

VANTA_DRAMC_REG_s* const _pVantaDRAMC_Reg = reinterpret_cast<VANTA_DRAMC_REG_s*>(0xdffe0000);

namespace {

struct DramcStartValue {
    UINT32 Offset;
    UINT32 Value;
};

const UINT32 kDramcModeOffset = 0x08;
const UINT32 kDramcModeMask = 0x7;
const UINT32 kDramcModeValue = 0x3;

const DramcStartValue kDramcStartValues[] = {
    {0x80, 0x14}, {0x84, 0x702}, {0x88, 0x5}, {0x8c, 0x6}, {0x90, 0x5}, {0x94, 0x0},    {0x98, 0x5},    {0x9c, 0x5},
    {0xa0, 0x5},  {0xa4, 0x5},   {0xa8, 0x6}, {0xac, 0x6}, {0xb0, 0x5}, {0x1fc, 0x200}, {0x200, 0x1e0},
};

}  // namespace

void VantaRTSL_DramcInit(void)
{
    volatile UINT32* pMode = &_pVantaDRAMC_Reg->Word[kDramcModeOffset / 4];
    VantaReg_WriteData(pMode, (VantaReg_ReadData(pMode) & ~kDramcModeMask) | kDramcModeValue);
    for (const DramcStartValue& Start : kDramcStartValues) {
        VantaReg_WriteData(&_pVantaDRAMC_Reg->Word[Start.Offset / 4], Start.Value);
    }
}
