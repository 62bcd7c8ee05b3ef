// Audio (I2S) block (0xe001a000). Only the bit-mux mode register is used: it holds the flash DMA
// enable bits.
#ifndef VANTA_CSL_I2S_H
#define VANTA_CSL_I2S_H

#include <stddef.h>

#include "VantaPort.h"

#define VANTA_I2S_BASE_ADDR 0xe001a000U

typedef union {
    UINT32 Data;
    struct {
        UINT32 Multi24En : 1;
        UINT32 FdmaBurst : 1;
        UINT32 Reset_0 : 1;
        UINT32 DmaBootSel : 1;
        UINT32 Reserved : 28;
    } Bits;
} VANTA_I2S_BITMUX_MODE24_REG_u;

typedef struct {
    volatile UINT32 Reserved0[20];                        // 0x00
    volatile VANTA_I2S_BITMUX_MODE24_REG_u BitmuxMode24;  // 0x50
} VANTA_I2S_REG_s;

static_assert(offsetof(VANTA_I2S_REG_s, BitmuxMode24) == 0x50, "I2S layout");

extern "C" {
extern VANTA_I2S_REG_s* const _pVantaI2S_Reg;

void VantaCSL_FdmaEnable(VANTA_I2S_REG_s* pI2sReg);
}

#endif
