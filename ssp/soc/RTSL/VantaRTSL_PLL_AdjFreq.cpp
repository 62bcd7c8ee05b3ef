// Ramping a running integer-mode PLL to a new output frequency in steps of about one
// reference frequency, keeping the VCO range in line, so the PLL never jumps far at once.
#include "VantaRTSL_PLL_Internal.h"

#define VANTA_PLL_ADJ_VCO_LIMIT 1100000000U
#define VANTA_PLL_ADJ_EQUAL_DIV_LIMIT 864000000U
#define VANTA_PLL_ADJ_MAX_DIV_FIELD 15U
#define VANTA_PLL_ADJ_MAX_INT_PROG 127
#define VANTA_PLL_ADJ_RAMP_UP_CEILING 122U
// The highest VCO the ramp itself programs: a 1250 MHz target with Sdiv 1 and Sout 0, x 2.
#define VANTA_PLL_EXACT_VCO_LIMIT 2500000000ULL

void PLL_CalculateAdjCoeff(UINT32 RoundUp, UINT32 RefFreq, UINT32 Frequency, VANTA_PLL_ADJ_COEFF_s* pCoeff)
{
    UINT32 Sdiv;
    UINT32 Sout;
    if (Frequency > VANTA_PLL_ADJ_EQUAL_DIV_LIMIT) {
        Sdiv = 1;
        Sout = 0;
    } else {
        // Equal dividers: the VCO is the largest multiple (up to 16) of Frequency within the limit.
        UINT32 k = VantaDivU32(VANTA_PLL_ADJ_VCO_LIMIT, Frequency);
        Sout = (k == 0U || k - 1U > VANTA_PLL_ADJ_MAX_DIV_FIELD) ? VANTA_PLL_ADJ_MAX_DIV_FIELD : (k - 1U);
        Sdiv = Sout;
    }
    pCoeff->Sdiv = Sdiv;
    pCoeff->Sout = Sout;
    if (Frequency < RefFreq) {
        pCoeff->IntProg = 0;
        return;
    }

    UINT32 q = VantaDivU32(Frequency, RefFreq);
    UINT32 n = q * (Sout + 1U) / (Sdiv + 1U);
    UINT32 Num = Frequency * (Sout + 1U);
    UINT32 Den = (Sdiv + 1U) * RefFreq;
    UINT32 r = Num - VantaDivU32(Num, Den) * Den;

    INT64 IntProg;
    if (r == 0U) {
        IntProg = static_cast<INT64>(n) - 1;
    } else if (RoundUp != 0U) {
        IntProg = static_cast<INT64>(n) + 1;
    } else {
        IntProg = static_cast<INT64>(n) - 2;
    }
    if (IntProg < 0) {
        IntProg = 0;
    } else if (IntProg > VANTA_PLL_ADJ_MAX_INT_PROG) {
        IntProg = VANTA_PLL_ADJ_MAX_INT_PROG;
    }
    pCoeff->IntProg = static_cast<UINT32>(IntProg);
}

namespace {

// The ramp's working state: one control word, the Ctrl3 word as first read, the coefficients.
struct PllRamp {
    UINT8 PllIdx;
    VANTA_PLL_CTRL_REG_u Ctrl;
    VANTA_PLL_CTRL3_REG_u Ctrl3;
    VANTA_PLL_ADJ_COEFF_s Coeff;
    UINT32 RefFreq;
    UINT32 PostDiv;
};

void RampLoadCtrl(PllRamp* pRamp)
{
    VantaCSL_PllUpdateCtrlReg(pRamp->PllIdx, pRamp->Ctrl.Data);
    VantaPort_SpinLoop(VantaCpuCyclePerUs);
}

// One step: new coefficients for Frequency (VCO side), loaded into the PLL.
void RampStep(PllRamp* pRamp, UINT32 RoundUp, UINT32 Frequency)
{
    PLL_CalculateAdjCoeff(RoundUp, pRamp->RefFreq, Frequency, &pRamp->Coeff);
    pRamp->Ctrl.Bits.IntProg = pRamp->Coeff.IntProg;
    pRamp->Ctrl.Bits.Sdiv = pRamp->Coeff.Sdiv;
    pRamp->Ctrl.Bits.Sout = pRamp->Coeff.Sout;
    RampLoadCtrl(pRamp);
}

void RampSetVcoRange(PllRamp* pRamp, float VcoFreq)
{
    UINT32 Range;
    if (VcoFreq <= 1100000000.0f) {
        Range = 0;
    } else if (VcoFreq <= 1500000000.0f) {
        Range = 1;
    } else if (VcoFreq <= 2000000000.0f) {
        Range = 2;
    } else {
        Range = 3;
    }
    pRamp->Ctrl3.Bits.VcoRange = Range;
    VantaCSL_PllSetCtrl3Reg(pRamp->PllIdx, pRamp->Ctrl3.Data);
}

// After a step: the new output (after the post-scaler), with the VCO range following it.
UINT32 RampSettle(PllRamp* pRamp)
{
    float Out = VantaRTSL_PllCalcFreq(pRamp->PllIdx);
    RampSetVcoRange(pRamp, static_cast<float>(pRamp->Ctrl.Bits.Sout + 1U) * Out);
    return VantaFloatToU32(Out / static_cast<float>(pRamp->PostDiv));
}

UINT32 RampPostDivisor(UINT8 PllIdx, UINT32 PostScalerReg)
{
    VANTA_PLL_DIVIDER_4BIT_REG_u PostScaler;
    PostScaler.Data = PostScalerReg;
    if (PostScaler.Bits.Divider == 0U) {
        return 1;
    }
    if (PllIdx == VANTA_PLL_VIDEO2) {
        UINT32 Divider = PostScalerReg & 0xffffU;
        return (Divider > 16U) ? 16U : Divider;
    }
    return PostScaler.Bits.Divider + 1U;
}

// The working state from the PLL's registers as they are now.
PllRamp RampBegin(UINT8 PllIdx, VANTA_PLL_CTRL_REGS_VAL_s* pRegs)
{
    VantaCSL_PllGetRegsVal(PllIdx, pRegs);
    PllRamp Ramp = {};
    Ramp.PllIdx = PllIdx;
    Ramp.Ctrl.Data = pRegs->CtrlReg;
    Ramp.Ctrl3.Data = pRegs->Ctrl3Reg;
    return Ramp;
}

}  // namespace

int VantaRTSL_PllAdjFreq(UINT8 PllIdx, UINT32 Frequency)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    VANTA_PLL_CTRL_REGS_VAL_s Regs = {};
    PllRamp Ramp = RampBegin(PllIdx, &Regs);

    if (PllOutFreq(PllIdx) == Frequency && Ramp.Ctrl.Bits.ForcePllBypass == 0U) {
        return 0;
    }

    // The ramp runs in integer mode; fractional mode comes back at the end with its old fraction.
    bool RestoreFractional = false;
    if (Ramp.Ctrl.Bits.FractionalMode != 0U) {
        Ramp.Ctrl.Bits.FractionalMode = 0;
        RampLoadCtrl(&Ramp);
        RestoreFractional = true;
    }

    // Low targets get fixed settings (24, 48 or 72 MHz from a 24 MHz reference) at once.
    if (Frequency <= 71999999U) {
        Ramp.Ctrl.Bits.Sdiv = 15;
        Ramp.Ctrl.Bits.Sout = 15;
        Ramp.Ctrl.Bits.IntProg = (Frequency <= 24000000U) ? 0U : (Frequency <= 48000000U) ? 1U : 2U;
        RampLoadCtrl(&Ramp);
        return 0;
    }

    Ramp.RefFreq = _VantaClkDomainCtrl.PllRefFreq[PllIdx];
    Ramp.PostDiv = RampPostDivisor(PllIdx, Regs.PostScalerReg);
    UINT32 d = Ramp.PostDiv;
    UINT32 Ref = Ramp.RefFreq;

    float Out = VantaRTSL_PllCalcFreq(PllIdx);
    UINT32 Cur = VantaFloatToU32(Out / static_cast<float>(d));

    // A step that does not move the output towards the target (no usable reference clock)
    // ends the ramp instead of looping for ever.
    if (Out / static_cast<float>(d) > static_cast<float>(Frequency)) {
        UINT32 Prev = 0xffffffffU;
        while (Frequency < Cur && Cur < Prev) {
            Prev = Cur;
            RampStep(&Ramp, 0, (Cur - Ref) * d);
            Cur = RampSettle(&Ramp);
        }
        // Undershot: one step back up.
        if (Frequency > Cur) {
            RampStep(&Ramp, 1, (Cur + Ref) * d);
        }
    } else {
        if (Frequency > Cur && Ramp.Ctrl.Bits.IntProg + 1U <= VANTA_PLL_ADJ_RAMP_UP_CEILING) {
            UINT32 Prev;
            do {
                Prev = Cur;
                RampStep(&Ramp, 1, (Cur + Ref) * d);
                Cur = RampSettle(&Ramp);
            } while (Frequency > Cur && Ramp.Coeff.IntProg + 1U <= VANTA_PLL_ADJ_RAMP_UP_CEILING && Cur > Prev);
        }
        // Overshot by a whole step: jump straight to the target.
        if (static_cast<UINT64>(Frequency) + Ref <= Cur) {
            RampStep(&Ramp, 0, d * Frequency);
        }
    }

    RampSetVcoRange(&Ramp, _VantaClkDomainCtrl.fPllVcoFreq[PllIdx]);
    if (RestoreFractional) {
        Ramp.Ctrl.Bits.FractionalMode = 1;
        RampLoadCtrl(&Ramp);
    }
    return 0;
}

void PLL_StepOntoExactFreq(UINT8 PllIdx, UINT32 Frequency)
{
    VANTA_PLL_CTRL_REGS_VAL_s Regs = {};
    PllRamp Ramp = RampBegin(PllIdx, &Regs);
    Ramp.PostDiv = RampPostDivisor(PllIdx, Regs.PostScalerReg);
    UINT64 Ref = _VantaClkDomainCtrl.PllRefFreq[PllIdx];
    if (Ramp.Ctrl.Bits.FractionalMode != 0U || Ramp.Ctrl.Bits.ForcePllBypass != 0U || Ref == 0U ||
        VantaFloatToU32(VantaRTSL_PllCalcFreq(PllIdx) / static_cast<float>(Ramp.PostDiv)) == Frequency) {
        return;
    }

    // Output = Ref x (Sdiv + 1) x (IntProg + 1) / (Sout + 1), so the VCO for a given Sout is
    // fixed; the smallest VCO that some Sdiv divides evenly wins.
    UINT64 Out = static_cast<UINT64>(Ramp.PostDiv) * Frequency;
    for (UINT32 Sout = 0; Sout <= VANTA_PLL_ADJ_MAX_DIV_FIELD; Sout++) {
        UINT64 Vco = Out * (Sout + 1U);
        if (Vco > VANTA_PLL_EXACT_VCO_LIMIT) {
            return;
        }
        for (UINT32 Sdiv = 0; Sdiv <= VANTA_PLL_ADJ_MAX_DIV_FIELD; Sdiv++) {
            UINT64 Step = Ref * (Sdiv + 1U);
            UINT64 Mult = Vco / Step;
            if (Mult * Step == Vco && Mult >= 1U && Mult <= VANTA_PLL_ADJ_RAMP_UP_CEILING + 1U) {
                Ramp.Ctrl.Bits.IntProg = static_cast<UINT32>(Mult - 1U);
                Ramp.Ctrl.Bits.Sdiv = Sdiv;
                Ramp.Ctrl.Bits.Sout = Sout;
                RampLoadCtrl(&Ramp);
                RampSetVcoRange(&Ramp, static_cast<float>(Vco));
                return;
            }
        }
    }
}
