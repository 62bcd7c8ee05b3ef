// AHB scratchpad register block at 0xe001b000: AHB control bits and the hand-off words.
#ifndef VANTA_CSL_SCRATCHPAD_H
#define VANTA_CSL_SCRATCHPAD_H

#include <stddef.h>

#include "VantaPort.h"

typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 27;
        UINT32 VoutSwReset : 1;
        UINT32 Reserved1 : 4;
    } Bits;
} VANTA_AHB_CTRL_REG_u;

typedef struct {
    volatile UINT32 Reserved0[3];           // 0x00
    volatile VANTA_AHB_CTRL_REG_u AhbCtrl;  // 0x0c
    volatile UINT32 Reserved1[2];           // 0x10
    volatile UINT32 AhbScratchpad[2];       // 0x18
} VANTA_AHB_SCRATCHPAD_REG_s;

static_assert(offsetof(VANTA_AHB_SCRATCHPAD_REG_s, AhbCtrl) == 0x0c, "scratchpad layout");
static_assert(offsetof(VANTA_AHB_SCRATCHPAD_REG_s, AhbScratchpad) == 0x18, "scratchpad layout");

#define VANTA_AHB_SCRATCHPAD_BASE_ADDR 0xe001b000U

extern "C" {
extern VANTA_AHB_SCRATCHPAD_REG_s* const _pVantaScratchpad_Reg;

// Clears VoutSwReset (bit 27) of AhbCtrl.
int VantaCSL_ScratchpadClearVoutSwReset(void);
}

#endif
