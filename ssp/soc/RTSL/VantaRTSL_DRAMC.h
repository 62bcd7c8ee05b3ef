// DRAM controller start values (block at 0xdffe0000).
#ifndef VANTA_RTSL_DRAMC_H
#define VANTA_RTSL_DRAMC_H

#include "VantaType.h"

// The controller's words up to the last one written here (offset 0x200).
typedef struct {
    volatile UINT32 Word[0x204 / 4];
} VANTA_DRAMC_REG_s;

extern "C" {
extern VANTA_DRAMC_REG_s* const _pVantaDRAMC_Reg;

void VantaRTSL_DramcInit(void);
}

#endif
