// Helpers shared by the clock driver's own units (not for other drivers).
#ifndef VANTA_RTSL_PLL_INTERNAL_H
#define VANTA_RTSL_PLL_INTERNAL_H

#include "VantaRTSL_PLL.h"

// A PLL's stored output in Hz, truncated.
static inline UINT32 PllOutFreq(UINT8 PllIdx)
{
    return VantaFloatToU32(_VantaClkDomainCtrl.PllOutClkFreq[PllIdx]);
}

// Recomputes a PLL's output from its registers into the clock state.
static inline void PllStoreOutFreq(UINT8 PllIdx)
{
    _VantaClkDomainCtrl.PllOutClkFreq[PllIdx] = VantaRTSL_PllCalcFreq(PllIdx);
}

// Divisor of a 4-bit divider register (Divider + 1, never 0).
static inline UINT32 PllDivisor4Bit(const volatile UINT32* pReg)
{
    VANTA_PLL_DIVIDER_4BIT_REG_u Div;
    Div.Data = VantaReg_ReadData(pReg);
    return Div.Bits.Divider + 1U;
}

// Divisor of a 24-bit divider register (the field itself, may be 0).
static inline UINT32 PllDivisor24Bit(const volatile UINT32* pReg)
{
    VANTA_PLL_DIVIDER_24BIT_REG_u Div;
    Div.Data = VantaReg_ReadData(pReg);
    return Div.Bits.Divider;
}

// Divisor of a 16-bit divider register (the field itself, may be 0).
static inline UINT32 PllDivisor16Bit(const volatile UINT32* pReg)
{
    VANTA_PLL_DIVIDER_16BIT_REG_u Div;
    Div.Data = VantaReg_ReadData(pReg);
    return Div.Bits.Divider;
}

// A PLL's reference after its pre-scaler, from a register snapshot (Divider + 1, never 0).
static inline UINT32 PllPreScaledRef(UINT8 PllIdx, const VANTA_PLL_CTRL_REGS_VAL_s* pRegs)
{
    VANTA_PLL_DIVIDER_4BIT_REG_u Pre;
    Pre.Data = pRegs->PreScalerReg;
    return _VantaClkDomainCtrl.PllRefFreq[PllIdx] / (Pre.Bits.Divider + 1U);
}

// After a ramp: when the PLL is not on Frequency (after its post-scaler) but an integer
// setting with a VCO the ramp also uses gives it exactly, one more step loads that setting.
void PLL_StepOntoExactFreq(UINT8 PllIdx, UINT32 Frequency);

static inline UINT32 PllClkSrc(const volatile UINT32* pReg)
{
    VANTA_PLL_CLK_SRC_SELECT_REG_u Sel;
    Sel.Data = VantaReg_ReadData(pReg);
    return Sel.Bits.ClkSrc;
}

#endif
