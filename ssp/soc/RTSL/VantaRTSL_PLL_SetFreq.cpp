// The register image of a fractional-mode PLL for a wanted clock: dividers from fixed VCO
// limits, the integer multiplier rounded to nearest and a signed 32-bit fraction for the rest.
#include "VantaCSL_PLL_Load.h"
#include "VantaRTSL_PLL_Frac.h"
#include "VantaRTSL_PLL_Internal.h"

#define PLL_VCO_LIMIT 1100000000U
#define PLL_SENSOR2_VCO_LIMIT 800000000U
#define PLL_SENSOR2_MULT_LIMIT 128U
#define PLL_CTRL2_SENSOR_LCD 0x3f710000U
#define PLL_CTRL2_OTHER 0x3f770000U
#define PLL_CTRL3_FRACTIONAL 0x69300U
#define PLL_CTRL3_INTEGER 0x68300U

// Divisor of the post-scaler as the snapshot holds it: VIDEO2's 16-bit value (0 counts as 1),
// the 4-bit field + 1, or 1 for a PLL without one.
static UINT32 PllPostDivisor(UINT8 PllIdx, const VANTA_PLL_CTRL_REGS_VAL_s* pCur)
{
    if (_VantaPLL_CtrlRegsAddrTable[PllIdx].pPostScalerReg == NULL) {
        return 1U;
    }
    if (PllIdx == VANTA_PLL_VIDEO2) {
        UINT32 Divisor = pCur->PostScalerReg & 0xffffU;
        return (Divisor == 0U) ? 1U : Divisor;
    }
    VANTA_PLL_DIVIDER_4BIT_REG_u Post;
    Post.Data = pCur->PostScalerReg;
    return Post.Bits.Divider + 1U;
}

void PLL_PowerDownAndClearFreq(UINT8 PllIdx)
{
    VantaCSL_PllPowerDown(PllIdx);
    _VantaClkDomainCtrl.fPllVcoFreq[PllIdx] = 0.0f;
    _VantaClkDomainCtrl.PllOutClkFreq[PllIdx] = 0.0f;
}

int VantaRTSL_PllSetFreq(UINT8 PllIdx, UINT32 Frequency)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    if (Frequency == 0U) {
        PLL_PowerDownAndClearFreq(PllIdx);
        return 0;
    }

    VANTA_PLL_CTRL_REGS_VAL_s Cur = {};
    VantaCSL_PllGetRegsVal(PllIdx, &Cur);
    VANTA_PLL_CTRL_REGS_VAL_s New = Cur;

    UINT32 RefDiv = PllPreScaledRef(PllIdx, &Cur);
    UINT32 PostDiv = PllPostDivisor(PllIdx, &Cur);
    UINT32 PllFreq = PostDiv * Frequency;  // the PLL output before the post-scaler

    UINT32 Sdiv = 0U;
    UINT32 Sout;
    double Mult;
    if (PllIdx != VANTA_PLL_SENSOR2) {
        Sout = (PllFreq > PLL_VCO_LIMIT - 1U) ? 0U : ((VantaDivU32(PLL_VCO_LIMIT, PllFreq) - 1U) & 0xfU);
        Mult = static_cast<double>(PllFreq) * (Sout + 1U) / RefDiv;
    } else {
        Sout = 0U;
        if (PllFreq <= PLL_SENSOR2_VCO_LIMIT - 1U) {
            UINT32 K = VantaDivU32(PLL_SENSOR2_VCO_LIMIT, PllFreq);
            while (K > 16U) {
                K >>= 1;
            }
            Sout = (K - 1U) & 0xfU;
        }
        UINT64 M = VantaDivU64(static_cast<UINT64>(Sout + 1U) * PllFreq, RefDiv);
        while (M > PLL_SENSOR2_MULT_LIMIT) {
            M >>= 1;
            Sdiv = ((Sdiv << 1) | 1U) & 0xfU;
        }
        Mult = static_cast<double>(PllFreq) * (Sout + 1U) / (Sdiv + 1U) / RefDiv;
    }

    VANTA_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = New.CtrlReg;
    Ctrl.Bits.Sdiv = Sdiv;
    Ctrl.Bits.Sout = Sout;
    Ctrl.Bits.PowerDown = 0;
    Ctrl.Bits.IntProg = (VantaFloatToU32(Mult + 0.5) - 1U) & 0x7fU;

    if (PllIdx == VANTA_PLL_VIDEO2) {
        New.PostScalerReg = PostDiv;
    } else {
        VANTA_PLL_DIVIDER_4BIT_REG_u Post;
        Post.Data = New.PostScalerReg;
        Post.Bits.Divider = PostDiv - 1U;
        New.PostScalerReg = Post.Data;
    }

    // What the integer setting gives, and the rest as a fraction of the multiplier.
    double Whole =
        static_cast<double>(Ctrl.Bits.IntProg + 1U) * RefDiv * (Sdiv + 1U) / (static_cast<double>(Sout + 1U) * PostDiv);
    INT64 Diff = static_cast<INT64>(Frequency) - static_cast<INT64>(Whole + 0.5);
    New.FractionReg = 0U;
    if (Diff != 0) {
        New.FractionReg = PllFractionReg(static_cast<double>(Sout + 1U) * PostDiv * static_cast<double>(Diff) /
                                         (static_cast<double>(Sdiv + 1U) * RefDiv));
    }
    INT32 Fraction = static_cast<INT32>(New.FractionReg);

    bool SensorOrLcd = (PllIdx == VANTA_PLL_SENSOR || PllIdx == VANTA_PLL_SENSOR2 || PllIdx == VANTA_PLL_VIDEO2);
    New.Ctrl2Reg = SensorOrLcd ? PLL_CTRL2_SENSOR_LCD : PLL_CTRL2_OTHER;
    if (Ctrl.Bits.FractionalMode != 0U) {
        New.Ctrl3Reg = PLL_CTRL3_FRACTIONAL;
    } else {
        // In integer mode the core and iDSP clocks round up, never below the wanted clock.
        if (Fraction > 0 && (PllIdx == VANTA_PLL_CORE || PllIdx == VANTA_PLL_IDSP)) {
            Ctrl.Bits.IntProg = Ctrl.Bits.IntProg + 1U;
        }
        New.Ctrl3Reg = PLL_CTRL3_INTEGER;
    }
    New.CtrlReg = Ctrl.Data;

    return VantaCSL_PllSetRegsVal(PllIdx, &Cur, &New);
}
