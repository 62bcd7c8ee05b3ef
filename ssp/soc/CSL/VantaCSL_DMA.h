// Flash DMA (0xe0012000): channel 0 moves page data between the flash I/O FIFO and memory, main
// bytes through its main register set and spare bytes through its spare set.
#ifndef VANTA_CSL_DMA_H
#define VANTA_CSL_DMA_H

#include <stddef.h>

#include "VantaCSL_FIO.h"
#include "VantaPort.h"

#define VANTA_FDMA_BASE_ADDR 0xe0012000U

typedef union {
    UINT32 Data;
    struct {
        UINT32 ByteCount : 22;
        UINT32 BusDataSize : 2;   // 0 = 1 byte .. 3 = 8 bytes
        UINT32 BusBlockSize : 3;  // 0 = 8 bytes, doubling per step
        UINT32 NoBusAddrInc : 1;  // the bus side (the FIFO) stays at one address
        UINT32 ReadMem : 1;
        UINT32 WriteMem : 1;
        UINT32 DescMode : 1;
        UINT32 Enable : 1;
    } Bits;
} VANTA_DMA_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Channel0 : 1;
        UINT32 Channel1 : 1;
        UINT32 Channel2 : 1;
        UINT32 Channel3 : 1;
        UINT32 Channel4 : 1;
        UINT32 Channel5 : 1;
        UINT32 Channel6 : 1;
        UINT32 Channel7 : 1;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_DMA_IRQ_STATUS_REG_u;

// Spare channel: no control word, it runs with the main channel.
typedef struct {
    volatile UINT32 ByteCount;  // 0x00
    volatile UINT32 SrcAddr;    // 0x04
    volatile UINT32 DestAddr;   // 0x08
    volatile UINT32 Status;     // 0x0c
} VANTA_FDMA_SPARE_CHAN_REG_s;

typedef struct {
    volatile VANTA_DMA_CTRL_REG_u Ctrl;  // 0x00
    volatile UINT32 SrcAddr;             // 0x04
    volatile UINT32 DestAddr;            // 0x08
    volatile UINT32 Status;              // 0x0c
} VANTA_FDMA_MAIN_CHAN_REG_s;

typedef struct {
    volatile UINT32 Reserved0[128];                  // 0x000
    VANTA_FDMA_SPARE_CHAN_REG_s Chan0Spare;          // 0x200
    volatile UINT32 Reserved1[28];                   // 0x210
    volatile UINT32 Chan0SpareDescAddr;              // 0x280
    volatile UINT32 Reserved2[31];                   // 0x284
    VANTA_FDMA_MAIN_CHAN_REG_s Chan0Main;            // 0x300
    volatile UINT32 Reserved3[28];                   // 0x310
    volatile UINT32 Chan0MainDescAddr;               // 0x380
    volatile UINT32 Reserved4[7];                    // 0x384
    volatile VANTA_FIO_DSM_CTRL_REG_u Chan0DsmCtrl;  // 0x3a0
    volatile UINT32 Reserved5[19];                   // 0x3a4
    volatile VANTA_DMA_IRQ_STATUS_REG_u IrqStatus;   // 0x3f0
    volatile UINT32 PauseSet;                        // 0x3f4
    volatile UINT32 PauseClear;                      // 0x3f8
    volatile UINT32 EarlyEndReq;                     // 0x3fc
} VANTA_FDMA_REG_s;

static_assert(offsetof(VANTA_FDMA_REG_s, Chan0Spare) == 0x200, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, Chan0SpareDescAddr) == 0x280, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, Chan0Main) == 0x300, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, Chan0MainDescAddr) == 0x380, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, Chan0DsmCtrl) == 0x3a0, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, IrqStatus) == 0x3f0, "FDMA layout");
static_assert(offsetof(VANTA_FDMA_REG_s, EarlyEndReq) == 0x3fc, "FDMA layout");

extern "C" {
extern VANTA_FDMA_REG_s* const _pVantaFDMA_Reg;

// Buffers are the physical (bus) addresses the channels use.
void VantaCSL_FdmaReadSetup(UINT32 MainDataSize, UINT8* pMainBuf, UINT32 SpareDataSize, UINT8* pSpareBuf);
void VantaCSL_FdmaWriteSetup(UINT32 MainDataSize, UINT8* pMainBuf, UINT32 SpareDataSize, UINT8* pSpareBuf);
void VantaCSL_FdmaWaitCompletion(void);
}

#endif
