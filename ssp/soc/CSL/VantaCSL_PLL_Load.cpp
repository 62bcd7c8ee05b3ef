// PLL register loading. The settle waits are fixed loop counts, not scaled with the CPU clock.
#include "VantaCSL_PLL_Load.h"

// Programs PLL control, fraction and scaler registers, looked up by PLL index. The single-field
// setters read a register, change the field and write it back, while VantaCSL_PllSetRegsVal writes
// a whole register image in a fixed order: clamp, fraction, scalers, write-enable pulse, release,
// final wait. A NULL scaler address means that the PLL lacks that scaler, and the step is skipped.
// An index out of range returns -1 before any register is touched.
#define PLL_LOAD_SETTLE_LOOPS 4095U
#define PLL_LOAD_LOCK_LOOPS 40000U
#define PLL_LOAD_CTRL2_CLAMP 0x0010U  // Ctrl2 bits 0-15 while the image loads
#define PLL_LOAD_WRITE_ENABLE_PULSES 8U

// Must agree with the address table: an entry is used only when that PLL's pPreScalerReg is not
// NULL.
const UINT32 _VantaPllPreScalerResetBit[VANTA_NUM_PLL] = {
    13U, 31U, 31U, 31U, 31U, 17U, 31U, 31U, 31U, 14U, 31U, 15U,
};

// Does no range check, so callers compare PllIdx with VANTA_NUM_PLL first.
static const VANTA_PLL_CTRL_REGS_ADDR_s* PllRegs(UINT8 PllIdx)
{
    return &_VantaPLL_CtrlRegsAddrTable[PllIdx];
}

// WriteEnable (bit 0) of a scaler register 0, 1, 0 around the given value, with settle waits.
static void PllScalerWriteEnablePulse(volatile UINT32* pReg, UINT32 Value)
{
    VANTA_PLL_DIVIDER_4BIT_REG_u Scaler;
    Scaler.Data = Value;
    // Bit 0 of Value itself does not matter: 0x31 goes out as 0x30, 0x31, 0x30, so there is a
    // rising edge either way.
    Scaler.Bits.WriteEnable = 0;
    VantaReg_WriteData(pReg, Scaler.Data);
    VantaPort_SpinLoop(PLL_LOAD_SETTLE_LOOPS);
    Scaler.Bits.WriteEnable = 1;
    VantaReg_WriteData(pReg, Scaler.Data);
    VantaPort_SpinLoop(PLL_LOAD_SETTLE_LOOPS);
    Scaler.Bits.WriteEnable = 0;
    VantaReg_WriteData(pReg, Scaler.Data);
}

static void PllScalerSetDivider(volatile UINT32* pReg, UINT32 Divider)
{
    VANTA_PLL_DIVIDER_4BIT_REG_u Scaler;
    // The read keeps the register's other fields. The new divider is written before the pulse
    // starts, so it is already in place when WriteEnable rises.
    Scaler.Data = VantaReg_ReadData(pReg);
    Scaler.Bits.Divider = Divider & 0xfU;
    VantaReg_WriteData(pReg, Scaler.Data);
    PllScalerWriteEnablePulse(pReg, Scaler.Data);
}

int VantaCSL_PllSetFractionalMode(UINT8 PllIdx, UINT32 On)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    VANTA_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = VantaReg_ReadData(PllRegs(PllIdx)->pCtrlReg);
    // Only bit 0 counts, so On = 2 turns the mode off.
    Ctrl.Bits.FractionalMode = On & 1U;
    VantaReg_WriteData(PllRegs(PllIdx)->pCtrlReg, Ctrl.Data);
    return 0;
}

int VantaCSL_PllSetPostScaler(UINT8 PllIdx, UINT32 Divider)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    volatile UINT32* pReg = PllRegs(PllIdx)->pPostScalerReg;
    // A PLL without a post-scaler still returns 0, the same as a completed write.
    if (pReg != NULL) {
        PllScalerSetDivider(pReg, Divider);
    }
    return 0;
}

int VantaCSL_PllSetPreScaler(UINT8 PllIdx, UINT32 Divider)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    volatile UINT32* pReg = PllRegs(PllIdx)->pPreScalerReg;
    if (pReg != NULL) {
        // The whole register is written, not merged: index 0 writes 0x2000 (bit 13), and the 0
        // that follows releases the reset before the divider is set.
        VantaReg_WriteData(&_pVantaRCT_Reg->ScalerReset, 1U << _VantaPllPreScalerResetBit[PllIdx]);
        VantaPort_SpinLoop(PLL_LOAD_SETTLE_LOOPS);
        VantaReg_WriteData(&_pVantaRCT_Reg->ScalerReset, 0U);
        PllScalerSetDivider(pReg, Divider);
    }
    return 0;
}

static void PllSettle(UINT32 Loops)
{
    if (Loops != 0U) {
        VantaPort_SpinLoop(Loops);
    }
}

// Control word writes of the load sequence: the image's word with one bit changed each time,
// 0, 1, 0; Settle 0 means no waits between the writes.
static void PllPulseForceReset(volatile UINT32* pCtrlReg, VANTA_PLL_CTRL_REG_u* pCtrl, UINT32 Settle)
{
    // The caller's control word is changed too and keeps the bit at 0, so later pulses build on
    // it.
    pCtrl->Bits.ForcePllReset = 0;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
    PllSettle(Settle);
    pCtrl->Bits.ForcePllReset = 1;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
    PllSettle(Settle);
    pCtrl->Bits.ForcePllReset = 0;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
}

static void PllPulseWriteEnable(volatile UINT32* pCtrlReg, VANTA_PLL_CTRL_REG_u* pCtrl, UINT32 Settle)
{
    pCtrl->Bits.WriteEnable = 0;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
    PllSettle(Settle);
    pCtrl->Bits.WriteEnable = 1;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
    PllSettle(Settle);
    pCtrl->Bits.WriteEnable = 0;
    VantaReg_WriteData(pCtrlReg, pCtrl->Data);
}

int VantaCSL_PllSetRegsVal(UINT8 PllIdx, const VANTA_PLL_CTRL_REGS_VAL_s* pCur, VANTA_PLL_CTRL_REGS_VAL_s* pNew)
{
    if (PllIdx >= VANTA_NUM_PLL || pCur == NULL || pNew == NULL) {
        return -1;
    }
    const VANTA_PLL_CTRL_REGS_ADDR_s* pRegs = PllRegs(PllIdx);
    VANTA_PLL_CTRL_REG_u Was;
    // The snapshot, not the hardware, decides whether the PLL counts as powered down. If so, the
    // control pulses get settle waits; for a running PLL they follow without a pause.
    Was.Data = pCur->CtrlReg;
    bool WasDown = (Was.Bits.PowerDown != 0U);
    UINT32 Settle = WasDown ? PLL_LOAD_SETTLE_LOOPS : 0U;

    VANTA_PLL_CTRL_REG_u Ctrl;
    VANTA_PLL_CTRL2_REG_u Ctrl2;
    VANTA_PLL_CTRL3_REG_u Ctrl3;
    Ctrl.Data = pNew->CtrlReg;
    Ctrl2.Data = pNew->Ctrl2Reg;
    Ctrl3.Data = pNew->Ctrl3Reg;

    // Clamp the VCO and bypass the J divider while the new setting goes in.
    Ctrl3.Bits.BypassJDiv = 1;
    Ctrl3.Bits.VcoClamp = 1;
    VantaReg_WriteData(pRegs->pCtrl3Reg, Ctrl3.Data);
    Ctrl2.Bits.CtrlAbility = PLL_LOAD_CTRL2_CLAMP;
    VantaReg_WriteData(pRegs->pCtrl2Reg, Ctrl2.Data);

    if (WasDown) {
        // PowerDown is cleared only on this path. For a PLL that was running, the image's own
        // PowerDown bit goes out unchanged.
        Ctrl.Bits.PowerDown = 0;
        PllPulseForceReset(pRegs->pCtrlReg, &Ctrl, PLL_LOAD_SETTLE_LOOPS);
    }

    VantaReg_WriteData(pRegs->pFractionReg, pNew->FractionReg);
    // A zero fraction overrides the image's FractionalMode bit; a nonzero one leaves it as the
    // caller set it.
    if (pNew->FractionReg == 0U) {
        Ctrl.Bits.FractionalMode = 0;  // reaches the register with the next control write
    }

    if (pRegs->pPreScalerReg != NULL) {
        PllScalerWriteEnablePulse(pRegs->pPreScalerReg, pNew->PreScalerReg);
    }
    if (pRegs->pPostScalerReg != NULL) {
        // A WriteEnable pulse would overwrite bit 0 of this divisor: 5 would go out as 4, 5, 4 and
        // stay at 4.
        if (PllIdx == VANTA_PLL_VIDEO2) {
            VantaReg_WriteData(pRegs->pPostScalerReg, pNew->PostScalerReg);  // a plain 16-bit divisor
        } else {
            PllScalerWriteEnablePulse(pRegs->pPostScalerReg, pNew->PostScalerReg);
        }
    }

    // Pulsed while the VCO is still clamped, and carries any FractionalMode change made above.
    PllPulseWriteEnable(pRegs->pCtrlReg, &Ctrl, Settle);
    Ctrl3.Bits.BypassJDiv = 0;
    VantaReg_WriteData(pRegs->pCtrl3Reg, Ctrl3.Data);
    // Ends at 0 whatever the image held in these bits.
    Ctrl2.Bits.CtrlAbility = 0;
    VantaReg_WriteData(pRegs->pCtrl2Reg, Ctrl2.Data);
    // The Cortex PLL is left out of this reset pulse, though it gets the earlier one if it was
    // powered down.
    if (PllIdx != VANTA_PLL_CORTEX) {
        PllPulseForceReset(pRegs->pCtrlReg, &Ctrl, 0U);
    }
    Ctrl3.Bits.VcoClamp = 0;
    VantaReg_WriteData(pRegs->pCtrl3Reg, Ctrl3.Data);
    // Eight pulses of three writes each, with no waits between them.
    for (UINT32 i = 0; i < PLL_LOAD_WRITE_ENABLE_PULSES; i++) {
        PllPulseWriteEnable(pRegs->pCtrlReg, &Ctrl, 0U);
    }
    VantaReg_WriteData(pRegs->pCtrl2Reg, Ctrl2.Data);
    VantaReg_WriteData(pRegs->pCtrl3Reg, Ctrl3.Data);
    // A fixed wait with no status read, so the 0 returned means that the sequence was written, not
    // that lock was seen. The HDMI PLL returns without this wait.
    if (PllIdx != VANTA_PLL_HDMI) {
        VantaPort_SpinLoop(PLL_LOAD_LOCK_LOOPS);
    }

    // Hands back the control words as last written; WriteEnable, BypassJDiv, VcoClamp and
    // CtrlAbility are 0 here.
    pNew->CtrlReg = Ctrl.Data;
    pNew->Ctrl2Reg = Ctrl2.Data;
    pNew->Ctrl3Reg = Ctrl3.Data;
    return 0;
}
