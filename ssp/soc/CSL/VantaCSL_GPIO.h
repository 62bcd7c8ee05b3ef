// GPIO registers: five pin-group blocks, the pin function multiplexer (0xe8016000) and the
// per-group pull (0xe8015080..) and drive-strength (RCT block 0xec170000) registers.
#ifndef VANTA_CSL_GPIO_H
#define VANTA_CSL_GPIO_H

#include <stddef.h>

#include "VantaPort.h"

#define VANTA_GPIO_NUM_GROUP 5
#define VANTA_GPIO_PINS_PER_GROUP 32

typedef union {
    UINT32 Data;
    struct {
        UINT32 Enable : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_GPIO_ENABLE_REG_u;

typedef struct {
    volatile UINT32 PinLevel;                // 0x00
    volatile UINT32 PinDirection;            // 0x04: bit set = output
    volatile UINT32 IntType;                 // 0x08
    volatile UINT32 IntDualEdge;             // 0x0c
    volatile UINT32 IntPolarity;             // 0x10
    volatile UINT32 IntEnable;               // 0x14
    volatile UINT32 PinAltFuncSel;           // 0x18
    volatile UINT32 IntStatusRaw;            // 0x1c
    volatile UINT32 IntStatus;               // 0x20
    volatile UINT32 IntClear;                // 0x24: write one to clear
    volatile UINT32 PinMask;                 // 0x28
    volatile VANTA_GPIO_ENABLE_REG_u Enable; // 0x2c
} VANTA_GPIO_REG_s;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Update : 1;  // latches the new function selection
        UINT32 Reserved : 31;
    } Bits;
} VANTA_IO_MUX_UPDATE_REG_u;

typedef struct {
    volatile UINT32 FuncSelect[VANTA_GPIO_NUM_GROUP][3];  // 0x00: three bit planes per group
    volatile UINT32 Reserved[45];                         // 0x3c
    volatile VANTA_IO_MUX_UPDATE_REG_u RegUpdate;         // 0xf0
} VANTA_IO_MUX_REG_s;

static_assert(offsetof(VANTA_GPIO_REG_s, Enable) == 0x2c, "GPIO layout");
static_assert(offsetof(VANTA_IO_MUX_REG_s, RegUpdate) == 0xf0, "pin multiplexer layout");

// Columns of the pull and drive-strength address table.
enum {
    VANTA_GPIO_PHY_PULL_ENABLE = 0,
    VANTA_GPIO_PHY_PULL_SELECT,
    VANTA_GPIO_PHY_DRIVE_STRENGTH0,
    VANTA_GPIO_PHY_DRIVE_STRENGTH1,
    VANTA_GPIO_NUM_PHY_CTRL_REG
};

extern "C" {
extern VANTA_GPIO_REG_s* const _pVantaGPIO_Reg[VANTA_GPIO_NUM_GROUP];
extern VANTA_IO_MUX_REG_s* const _pVantaIOMUX_Reg;
extern const UINTPTR _VantaGPIO_PhyCtrlRegsAddrTable[VANTA_GPIO_NUM_GROUP][VANTA_GPIO_NUM_PHY_CTRL_REG];

void VantaCSL_GpioEnable(UINT32 PinGroup);
void VantaCSL_GpioSetAltFuncSel(UINT32 PinGroup, UINT32 Value);
void VantaCSL_GpioSetPinDirection(UINT32 PinGroup, UINT32 Direction);
void VantaCSL_GpioSetPinMask(UINT32 PinGroup, UINT32 Mask);
void VantaCSL_GpioSetPinLevel(UINT32 PinGroup, UINT32 State);
UINT32 VantaCSL_GpioGetIntStatus(UINT32 PinGroup);
void VantaCSL_GpioClearInt(UINT32 PinGroup, UINT32 PinBits);

// The three function words into the multiplexer, then latched.
void VantaCSL_GpioSetPinGrpFunc(UINT32 PinGroup, const UINT32* pPinGroupFunc);
void VantaCSL_GpioSetPinGrpPullCtrl(UINT32 PinGroup, UINT32 PullEnable, UINT32 PullSelect);
void VantaCSL_GpioSetPinGrpDriveStrength(UINT32 PinGroup, const UINT32* pPinGroupDriveStrength);
}

#endif
