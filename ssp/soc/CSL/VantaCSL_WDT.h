// Watchdog block at 0xe800c000, and its reset status in the reset-clock-power block.
#ifndef VANTA_CSL_WDT_H
#define VANTA_CSL_WDT_H

#include "VantaPort.h"

// Written to Restart, it reloads the counter from Reload.
#define VANTA_WDT_RESTART_CODE 0x4755U

typedef union {
    UINT32 Data;
    struct {
        UINT32 Enable : 1;
        UINT32 SysResetEnable : 1;
        UINT32 IrqEnable : 1;
        UINT32 Reserved : 29;
    } Bits;
} VANTA_WDT_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Status : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_WDT_TIMEOUT_STATUS_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Width : 8;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_WDT_RESET_WIDTH_REG_u;

typedef struct {
    volatile UINT32 CurCounter;                             // 0x00
    volatile UINT32 Reload;                                 // 0x04
    volatile UINT32 Restart;                                // 0x08
    volatile VANTA_WDT_CTRL_REG_u Ctrl;                     // 0x0c
    volatile VANTA_WDT_TIMEOUT_STATUS_REG_u TimeOutStatus;  // 0x10
    volatile UINT32 Clear;                                  // 0x14
    volatile VANTA_WDT_RESET_WIDTH_REG_u ResetWidth;        // 0x18
} VANTA_WDT_REG_s;

// WdtReset (RCT offset 0x78).
typedef union {
    UINT32 Data;
    struct {
        UINT32 WdtReset : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_WDT_RESET_REG_u;

extern "C" {
extern VANTA_WDT_REG_s* const _pVantaWDT_Reg;

// Clears the watchdog reset status (the clear is unlocked around it).
void VantaCSL_WdtClearWdtResetStatus(void);
}

#endif
