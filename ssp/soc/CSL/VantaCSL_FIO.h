// Flash I/O block (0xe0001000): BCH ECC engine, data FIFO and the DMA front end that clocks page
// data between the NAND device and the FIFO.
#ifndef VANTA_CSL_FIO_H
#define VANTA_CSL_FIO_H

#include <stddef.h>

#include "VantaPort.h"

#define VANTA_FIO_BASE_ADDR 0xe0001000U
#define VANTA_FIO_FIFO_ADDR 0xe0030000U  // data window the flash DMA reads from or writes to

typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 1;
        UINT32 RandomReadMode : 1;
        UINT32 EccEnable : 1;
        UINT32 StopOnError : 1;
        UINT32 SpareReadEnable : 1;
        UINT32 Bch8Bits : 1;
        UINT32 BchEnable : 1;
        UINT32 SkipBlankPageEcc : 1;
        UINT32 SdPresent : 1;
        UINT32 Reserved2 : 7;
        UINT32 DmaReq : 1;
        UINT32 DmaAck : 1;
        UINT32 Reserved3 : 14;
    } Bits;
} VANTA_FIO_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 CmdDoneIRQ : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_FIO_STATUS_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 ByteCount : 22;
        UINT32 BusDataSize : 2;   // 0 = 1 byte .. 3 = 8 bytes
        UINT32 BusBlockSize : 4;  // 0 = 8 bytes, doubling per step
        UINT32 MemTarget : 2;     // 0 NAND, 3 SD
        UINT32 ReadMem : 1;       // 1: towards the flash
        UINT32 DmaEnable : 1;
    } Bits;
} VANTA_FIO_DMA_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 ByteCount : 22;
        UINT32 Reserved0 : 2;
        UINT32 DmaDone : 1;
        UINT32 AddrError : 1;
        UINT32 ReadError : 1;
        UINT32 Reserved1 : 5;
    } Bits;
} VANTA_FIO_DMA_STATUS_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 SpareStrideSize : 4;  // 0 = 1 byte, doubling per step
        UINT32 MainStrideSize : 4;
        UINT32 Reserved : 23;
        UINT32 DsmEnable : 1;
    } Bits;
} VANTA_FIO_DSM_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 ErrorBlockNo : 15;
        UINT32 Reserved0 : 1;
        UINT32 MaxErrorCorrectNumber : 4;
        UINT32 Reserved1 : 10;
        UINT32 ErrorNotCorrectable : 1;
        UINT32 ErrorDetected : 1;
    } Bits;
} VANTA_FIO_ECC_STATUS_REG_u;

typedef struct {
    volatile VANTA_FIO_CTRL_REG_u Ctrl;                // 0x00
    volatile VANTA_FIO_STATUS_REG_u Status;            // 0x04
    volatile UINT32 Reserved0[30];                     // 0x08
    volatile VANTA_FIO_DMA_CTRL_REG_u FioDmaCtrl;      // 0x80
    volatile UINT32 FioDmaAddr;                        // 0x84: flash byte address
    volatile UINT32 Reserved1;                         // 0x88
    volatile VANTA_FIO_DMA_STATUS_REG_u FioDmaStatus;  // 0x8c
    volatile UINT32 Reserved2[4];                      // 0x90
    volatile VANTA_FIO_DSM_CTRL_REG_u DsmCtrl;         // 0xa0
    volatile VANTA_FIO_ECC_STATUS_REG_u EccStatus;     // 0xa4
} VANTA_FIO_REG_s;

static_assert(offsetof(VANTA_FIO_REG_s, FioDmaCtrl) == 0x80, "FIO layout");
static_assert(offsetof(VANTA_FIO_REG_s, FioDmaStatus) == 0x8c, "FIO layout");
static_assert(offsetof(VANTA_FIO_REG_s, DsmCtrl) == 0xa0, "FIO layout");
static_assert(offsetof(VANTA_FIO_REG_s, EccStatus) == 0xa4, "FIO layout");

extern "C" {
extern VANTA_FIO_REG_s* const _pVantaFIO_Reg;

void VantaCSL_FioDmaFifoModeEnable(void);
void VantaCSL_FioDmaReadStart(UINT32 DataSize, UINT32 NandAddr);
void VantaCSL_FioDmaWriteStart(UINT32 DataSize, UINT32 NandAddr);
}

#endif
