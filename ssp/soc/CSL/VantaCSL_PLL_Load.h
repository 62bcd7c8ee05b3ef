// Loading a PLL's registers for a fractional-mode setting: the fractional-mode bit, the pre-
// and post-scalers with their reset and WriteEnable pulses, and the load of a whole register
// image with the PLL's reset and write-enable sequence.
#ifndef VANTA_CSL_PLL_LOAD_H
#define VANTA_CSL_PLL_LOAD_H

#include "VantaCSL_PLL.h"

extern "C" {
// The ScalerReset bit that resets each PLL's pre-scaler, in PLL index order (31 where the PLL
// has no pre-scaler).
extern const UINT32 _VantaPllPreScalerResetBit[VANTA_NUM_PLL];

// FractionalMode := On bit 0, no WriteEnable pulse.
int VantaCSL_PllSetFractionalMode(UINT8 PllIdx, UINT32 On);
// Divider field := Divider modulo 16 and a WriteEnable pulse; nothing for a PLL without one.
int VantaCSL_PllSetPostScaler(UINT8 PllIdx, UINT32 Divider);
// The same after resetting the pre-scaler.
int VantaCSL_PllSetPreScaler(UINT8 PllIdx, UINT32 Divider);
// Loads pNew, built from the snapshot pCur taken before the change; pNew is modified in place
// as the sequence goes (it ends as what the registers hold).
int VantaCSL_PllSetRegsVal(UINT8 PllIdx, const VANTA_PLL_CTRL_REGS_VAL_s* pCur, VANTA_PLL_CTRL_REGS_VAL_s* pNew);
}

#endif
