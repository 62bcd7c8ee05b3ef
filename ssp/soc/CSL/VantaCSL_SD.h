// SD/eMMC host controller registers (SD0 at 0xe0002000, SD1 at 0xe001f000, SDHCI-style) and
// the per-channel SD PHY control words of the reset-clock-power block.
#ifndef VANTA_CSL_SD_H
#define VANTA_CSL_SD_H

#include <stddef.h>

#include "VantaPort.h"

typedef union {
    UINT32 Data;
    struct {
        UINT32 BlkSize : 12;  // block size bits 0-11
        UINT32 Reserved : 3;
        UINT32 BlkSizeBit12 : 1;  // block size bit 12
        UINT32 BlkCount : 16;
    } Bits;
} VANTA_SD_BLK_CTRL_REG_u;

// Writing this register issues the command.
typedef union {
    UINT32 Data;
    struct {
        UINT32 DmaEnable : 1;
        UINT32 BlkCountEnable : 1;
        UINT32 AutoCmd12Enable : 1;
        UINT32 Reserved0 : 1;
        UINT32 DataTransferDir : 1;  // 1 = card to host
        UINT32 MultiBlkEnable : 1;
        UINT32 CmdCompleteSignal : 1;
        UINT32 Reserved1 : 9;
        UINT32 ResponseType : 2;
        UINT32 Reserved2 : 1;
        UINT32 CmdCrcCheckEnable : 1;
        UINT32 CmdIndexCheckEnable : 1;
        UINT32 DataPresent : 1;
        UINT32 CmdType : 2;
        UINT32 CmdIndex : 6;
        UINT32 Reserved3 : 2;
    } Bits;
} VANTA_SD_TRANSFER_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 CmdLineInUse : 1;
        UINT32 DataLineInUse : 1;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_SD_PRESENT_STATE_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 LedCtrl : 1;
        UINT32 DataWidth : 1;  // 4-bit bus
        UINT32 HighSpeedMode : 1;
        UINT32 DataBitMode : 1;  // 8-bit bus
        UINT32 DmaSelect : 1;    // 1 = ADMA2
        UINT32 Reserved0 : 3;
        UINT32 BusPower : 1;
        UINT32 BusVoltage : 3;
        UINT32 Reserved1 : 20;
    } Bits;
} VANTA_SD_MISC_CTRL0_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 InternalClkEnable : 1;
        UINT32 InternalClkStable : 1;
        UINT32 SdClockEnable : 1;
        UINT32 Reserved0 : 5;
        UINT32 SdClkDivider : 8;
        UINT32 DataTimeoutCounter : 4;
        UINT32 Reserved1 : 4;
        UINT32 SoftResetAll : 1;
        UINT32 SoftResetCmdLine : 1;
        UINT32 SoftResetDataLine : 1;
        UINT32 Reserved2 : 5;
    } Bits;
} VANTA_SD_MISC_CTRL1_REG_u;

typedef struct {
    volatile UINT32 SdmaSysMemAddr;                      // 0x00
    volatile VANTA_SD_BLK_CTRL_REG_u BlkCtrl;            // 0x04
    volatile UINT32 CmdArgument;                         // 0x08
    volatile VANTA_SD_TRANSFER_CTRL_REG_u TransferCtrl;  // 0x0c
    volatile UINT32 Response[4];                         // 0x10
    volatile UINT32 DataBuf;                             // 0x20
    volatile VANTA_SD_PRESENT_STATE_REG_u PresentState;  // 0x24
    volatile VANTA_SD_MISC_CTRL0_REG_u MiscCtrl0;        // 0x28
    volatile VANTA_SD_MISC_CTRL1_REG_u MiscCtrl1;        // 0x2c
    volatile UINT32 IrqStatus;                           // 0x30: write one to clear
    volatile UINT32 IrqEnable;                           // 0x34
    volatile UINT32 IrqSignalEnable;                     // 0x38
    volatile UINT32 Reserved0[7];                        // 0x3c
    volatile UINT32 AdmaAddr;                            // 0x58
    volatile UINT32 Reserved1[39];                       // 0x5c
    volatile UINT32 RdLatencyCtrl;                       // 0xf8: four 4-bit fields in bits 0-15
} VANTA_SD_REG_s;

static_assert(offsetof(VANTA_SD_REG_s, PresentState) == 0x24, "SD layout");
static_assert(offsetof(VANTA_SD_REG_s, AdmaAddr) == 0x58, "SD layout");
static_assert(offsetof(VANTA_SD_REG_s, RdLatencyCtrl) == 0xf8, "SD layout");

// Sd0PhyCtrl0 / Sd1PhyCtrl0 of the reset-clock-power block.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 17;
        UINT32 SdDllBypass : 1;
        UINT32 SdDataCmdBypass : 1;
        UINT32 RxClkPolarity : 1;
        UINT32 SdDutySelect : 2;
        UINT32 DelayChainSelect : 2;
        UINT32 Clk270Alone : 1;
        UINT32 Reset : 1;
        UINT32 SdClkOutBypass : 1;
        UINT32 SdDinClkPolarity : 1;
        UINT32 Reserved1 : 4;
    } Bits;
} VANTA_SD_PHY_CTRL0_REG_u;

#define VANTA_SD0_BASE_ADDR 0xe0002000U
#define VANTA_SD1_BASE_ADDR 0xe001f000U

extern "C" {
extern VANTA_SD_REG_s* const _pVantaSD_Reg[2];

// Enable: internal and card clock on, then wait for the internal clock to be stable.
// 0: card clock off (the internal clock keeps running).
int VantaCSL_SdClockEnable(VANTA_SD_REG_s* pSdReg, UINT32 Enable);
// 1 when the line is free, within 1000 polls or 1000 more after a line reset; else 0.
int VantaCSL_SdWaitCmdLineReady(VANTA_SD_REG_s* pSdReg);
int VantaCSL_SdWaitDataLineReady(VANTA_SD_REG_s* pSdReg);
int VantaCSL_SdSetBlkSize(VANTA_SD_REG_s* pSdReg, UINT16 BlkSize);
// 4 or 8 data lines; any other width selects the 1-bit bus.
int VantaCSL_SdSetHostBusWidth(VANTA_SD_REG_s* pSdReg, int BusWidth);
// The same read latency (low 4 bits of Value) in all four fields.
int VantaCSL_SDSetRdLatencyCtrl(VANTA_SD_REG_s* pSdReg, UINT32 Value);
}

#endif
