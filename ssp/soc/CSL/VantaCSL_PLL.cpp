// PLL register operations over the per-PLL register address table.
#include "VantaCSL_PLL.h"

#include "VantaRTSL_PLL.h"  // the cycle count the WriteEnable waits scale with

// Addresses formed from the block's base so the table is constant-initialised.
#define RCT_REG(Field) reinterpret_cast<volatile UINT32*>(VANTA_RCT_BASE_ADDR + offsetof(VANTA_RCT_REG_s, Field))

const VANTA_PLL_CTRL_REGS_ADDR_s _VantaPLL_CtrlRegsAddrTable[VANTA_NUM_PLL] = {
    {RCT_REG(AudioPllCtrl), RCT_REG(AudioPllCtrl2), RCT_REG(AudioPllCtrl3), RCT_REG(AudioPllFraction),
     RCT_REG(AudioPllPrescaler), RCT_REG(AudioPllPostscaler)},
    {RCT_REG(CorePllCtrl), RCT_REG(CorePllCtrl2), RCT_REG(CorePllCtrl3), RCT_REG(CorePllFraction), NULL, NULL},
    {RCT_REG(CortexPllCtrl), RCT_REG(CortexPllCtrl2), RCT_REG(CortexPllCtrl3), RCT_REG(CortexPllFraction), NULL, NULL},
    {RCT_REG(DdrPllCtrl), RCT_REG(DdrPllCtrl2), RCT_REG(DdrPllCtrl3), RCT_REG(DdrPllFraction), NULL, NULL},
    {RCT_REG(EnetPllCtrl), RCT_REG(EnetPllCtrl2), RCT_REG(EnetPllCtrl3), RCT_REG(EnetPllFraction), NULL,
     RCT_REG(EnetPllPostscaler)},
    {RCT_REG(HdmiPllCtrl), RCT_REG(HdmiPllCtrl2), RCT_REG(HdmiPllCtrl3), RCT_REG(HdmiPllFraction), NULL, NULL},
    {RCT_REG(Hdmi2PllCtrl), RCT_REG(Hdmi2PllCtrl2), RCT_REG(Hdmi2PllCtrl3), RCT_REG(Hdmi2PllFraction), NULL, NULL},
    {RCT_REG(IdspPllCtrl), RCT_REG(IdspPllCtrl2), RCT_REG(IdspPllCtrl3), RCT_REG(IdspPllFraction), NULL,
     RCT_REG(IdspPllPostscaler)},
    {RCT_REG(SdPllCtrl), RCT_REG(SdPllCtrl2), RCT_REG(SdPllCtrl3), RCT_REG(SdPllFraction), NULL, NULL},
    {RCT_REG(SensorPllCtrl), RCT_REG(SensorPllCtrl2), RCT_REG(SensorPllCtrl3), RCT_REG(SensorPllFraction),
     RCT_REG(SensorPllPrescaler), RCT_REG(SensorPllPostscaler)},
    {RCT_REG(Sensor2PllCtrl), RCT_REG(Sensor2PllCtrl2), RCT_REG(Sensor2PllCtrl3), RCT_REG(Sensor2PllFraction), NULL,
     NULL},
    {RCT_REG(VoutLcdPllCtrl), RCT_REG(VoutLcdPllCtrl2), RCT_REG(VoutLcdPllCtrl3), RCT_REG(VoutLcdPllFraction),
     RCT_REG(VoutLcdPllPrescaler), RCT_REG(VoutLcdPllPostscaler)},
};

#undef RCT_REG

// Covers bits 4 to 7, the Divider field of VANTA_PLL_DIVIDER_4BIT_REG_u.
static const UINT32 kDivider4BitMask = 0xf0U;

// Takes the registers one after another, so the snapshot is consistent only if nobody changes the
// PLL meanwhile.
int VantaCSL_PllGetRegsVal(UINT8 PllIdx, VANTA_PLL_CTRL_REGS_VAL_s* pRegsVal)
{
    if (PllIdx >= VANTA_NUM_PLL || pRegsVal == NULL) {
        return -1;
    }
    const VANTA_PLL_CTRL_REGS_ADDR_s* pAddr = &_VantaPLL_CtrlRegsAddrTable[PllIdx];
    pRegsVal->CtrlReg = VantaReg_ReadData(pAddr->pCtrlReg);
    pRegsVal->Ctrl2Reg = VantaReg_ReadData(pAddr->pCtrl2Reg);
    pRegsVal->Ctrl3Reg = VantaReg_ReadData(pAddr->pCtrl3Reg);
    pRegsVal->FractionReg = VantaReg_ReadData(pAddr->pFractionReg);
    if (pAddr->pPreScalerReg != NULL) {
        VANTA_PLL_DIVIDER_4BIT_REG_u PreScaler;
        PreScaler.Data = VantaReg_ReadData(pAddr->pPreScalerReg);
        // Drops the strobe bit so that the stored word describes the divider alone.
        PreScaler.Bits.WriteEnable = 0;
        pRegsVal->PreScalerReg = PreScaler.Data;
    } else {
        // With no register to read, just the divider bits of the caller's own value are cleared,
        // giving divisor 0 + 1 = 1. The other bits are kept, so 0x31 becomes 0x01; initialise the
        // struct before the call.
        pRegsVal->PreScalerReg &= ~kDivider4BitMask;
    }
    if (pAddr->pPostScalerReg != NULL) {
        // Kept raw because the format depends on the PLL: the video LCD one has a 16-bit divider,
        // the others a 4-bit divider plus one.
        pRegsVal->PostScalerReg = VantaReg_ReadData(pAddr->pPostScalerReg);
    } else {
        pRegsVal->PostScalerReg &= ~kDivider4BitMask;
    }
    return 0;
}

int VantaCSL_PllSetCtrl3Reg(UINT8 PllIdx, UINT32 Ctrl3Reg)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    VantaReg_WriteData(_VantaPLL_CtrlRegsAddrTable[PllIdx].pCtrl3Reg, Ctrl3Reg);
    return 0;
}

// The caller's WriteEnable bit is ignored, since each of the three writes sets its own value. The
// function busy-waits for about 48 us in total.
int VantaCSL_PllUpdateCtrlReg(UINT8 PllIdx, UINT32 CtrlReg)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    volatile UINT32* pCtrl = _VantaPLL_CtrlRegsAddrTable[PllIdx].pCtrlReg;
    VANTA_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = CtrlReg;
    // Settle for 16 us around each WriteEnable edge.
    Ctrl.Bits.WriteEnable = 0;
    VantaReg_WriteData(pCtrl, Ctrl.Data);
    // The wait scales with the CPU clock: at 1000 cycles per us it is 16000. VantaCpuCyclePerUs
    // must be set before this runs, as a value of 0 would remove the waits.
    VantaPort_SpinLoop(16U * VantaCpuCyclePerUs);
    // The other fields are already in the register by now, so they are stable when the strobe
    // rises.
    Ctrl.Bits.WriteEnable = 1;
    VantaReg_WriteData(pCtrl, Ctrl.Data);
    VantaPort_SpinLoop(16U * VantaCpuCyclePerUs);
    Ctrl.Bits.WriteEnable = 0;
    VantaReg_WriteData(pCtrl, Ctrl.Data);
    VantaPort_SpinLoop(16U * VantaCpuCyclePerUs);
    return 0;
}

int VantaCSL_PllGetCtrlReg(UINT8 PllIdx, UINT32* pCtrlReg)
{
    if (PllIdx >= VANTA_NUM_PLL || pCtrlReg == NULL) {
        return -1;
    }
    *pCtrlReg = VantaReg_ReadData(_VantaPLL_CtrlRegsAddrTable[PllIdx].pCtrlReg);
    return 0;
}

// WriteEnable is written just as the caller passes it, so a caller can shape the strobe itself.
int VantaCSL_PllSetCtrlReg(UINT8 PllIdx, UINT32 CtrlReg)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    VantaReg_WriteData(_VantaPLL_CtrlRegsAddrTable[PllIdx].pCtrlReg, CtrlReg);
    return 0;
}

int VantaCSL_PllPowerDown(UINT8 PllIdx)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    volatile UINT32* pCtrl = _VantaPLL_CtrlRegsAddrTable[PllIdx].pCtrlReg;
    VANTA_PLL_CTRL_REG_u Ctrl;
    // Starting from the current word keeps the multiplier and divider fields while the PLL is
    // down.
    Ctrl.Data = VantaReg_ReadData(pCtrl);
    Ctrl.Bits.PowerDown = 1;
    VantaReg_WriteData(pCtrl, Ctrl.Data);
    return 0;
}
