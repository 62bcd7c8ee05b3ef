// GPIO registers: five pin-group blocks, the pin function multiplexer (0xe8016000) and the
// per-group pull (0xe8015080..) and drive-strength (RCT block 0xec170000) registers.
#ifndef VANTA_CSL_GPIO_H
#define VANTA_CSL_GPIO_H

#include <stddef.h>

#include "VantaPort.h"

// Models 160 pins as five groups of 32, with calls that work on one group at a time. A pin number
// splits into a group index, which picks a register block or table row, and a bit position inside
// the 32-bit words those calls take. Level, direction and interrupt state sit in a block per
// group, while function selection goes through one multiplexer shared by the five groups and needs
// a final latch. Pull and drive-strength registers are reached through an address table instead of
// a struct. The static_asserts pin the struct offsets and the pin count to this layout.
#define VANTA_GPIO_NUM_GROUP 5
// Equals the width of a register word, so one bit stands for one pin. Pin 70 is 32 x 2 + 6, hence
// bit 6 of group 2.
#define VANTA_GPIO_PINS_PER_GROUP 32

// Pin numbers: pin 32 x g + p is bit p of group g.
typedef enum {
    GPIO_PIN_0 = 0,
    GPIO_PIN_1,
    GPIO_PIN_2,
    GPIO_PIN_3,
    GPIO_PIN_4,
    GPIO_PIN_5,
    GPIO_PIN_6,
    GPIO_PIN_7,
    GPIO_PIN_8,
    GPIO_PIN_9,
    GPIO_PIN_10,
    GPIO_PIN_11,
    GPIO_PIN_12,
    GPIO_PIN_13,
    GPIO_PIN_14,
    GPIO_PIN_15,
    GPIO_PIN_16,
    GPIO_PIN_17,
    GPIO_PIN_18,
    GPIO_PIN_19,
    GPIO_PIN_20,
    GPIO_PIN_21,
    GPIO_PIN_22,
    GPIO_PIN_23,
    GPIO_PIN_24,
    GPIO_PIN_25,
    GPIO_PIN_26,
    GPIO_PIN_27,
    GPIO_PIN_28,
    GPIO_PIN_29,
    GPIO_PIN_30,
    GPIO_PIN_31,
    GPIO_PIN_32,
    GPIO_PIN_33,
    GPIO_PIN_34,
    GPIO_PIN_35,
    GPIO_PIN_36,
    GPIO_PIN_37,
    GPIO_PIN_38,
    GPIO_PIN_39,
    GPIO_PIN_40,
    GPIO_PIN_41,
    GPIO_PIN_42,
    GPIO_PIN_43,
    GPIO_PIN_44,
    GPIO_PIN_45,
    GPIO_PIN_46,
    GPIO_PIN_47,
    GPIO_PIN_48,
    GPIO_PIN_49,
    GPIO_PIN_50,
    GPIO_PIN_51,
    GPIO_PIN_52,
    GPIO_PIN_53,
    GPIO_PIN_54,
    GPIO_PIN_55,
    GPIO_PIN_56,
    GPIO_PIN_57,
    GPIO_PIN_58,
    GPIO_PIN_59,
    GPIO_PIN_60,
    GPIO_PIN_61,
    GPIO_PIN_62,
    GPIO_PIN_63,
    GPIO_PIN_64,
    GPIO_PIN_65,
    GPIO_PIN_66,
    GPIO_PIN_67,
    GPIO_PIN_68,
    GPIO_PIN_69,
    GPIO_PIN_70,
    GPIO_PIN_71,
    GPIO_PIN_72,
    GPIO_PIN_73,
    GPIO_PIN_74,
    GPIO_PIN_75,
    GPIO_PIN_76,
    GPIO_PIN_77,
    GPIO_PIN_78,
    GPIO_PIN_79,
    GPIO_PIN_80,
    GPIO_PIN_81,
    GPIO_PIN_82,
    GPIO_PIN_83,
    GPIO_PIN_84,
    GPIO_PIN_85,
    GPIO_PIN_86,
    GPIO_PIN_87,
    GPIO_PIN_88,
    GPIO_PIN_89,
    GPIO_PIN_90,
    GPIO_PIN_91,
    GPIO_PIN_92,
    GPIO_PIN_93,
    GPIO_PIN_94,
    GPIO_PIN_95,
    GPIO_PIN_96,
    GPIO_PIN_97,
    GPIO_PIN_98,
    GPIO_PIN_99,
    GPIO_PIN_100,
    GPIO_PIN_101,
    GPIO_PIN_102,
    GPIO_PIN_103,
    GPIO_PIN_104,
    GPIO_PIN_105,
    GPIO_PIN_106,
    GPIO_PIN_107,
    GPIO_PIN_108,
    GPIO_PIN_109,
    GPIO_PIN_110,
    GPIO_PIN_111,
    GPIO_PIN_112,
    GPIO_PIN_113,
    GPIO_PIN_114,
    GPIO_PIN_115,
    GPIO_PIN_116,
    GPIO_PIN_117,
    GPIO_PIN_118,
    GPIO_PIN_119,
    GPIO_PIN_120,
    GPIO_PIN_121,
    GPIO_PIN_122,
    GPIO_PIN_123,
    GPIO_PIN_124,
    GPIO_PIN_125,
    GPIO_PIN_126,
    GPIO_PIN_127,
    GPIO_PIN_128,
    GPIO_PIN_129,
    GPIO_PIN_130,
    GPIO_PIN_131,
    GPIO_PIN_132,
    GPIO_PIN_133,
    GPIO_PIN_134,
    GPIO_PIN_135,
    GPIO_PIN_136,
    GPIO_PIN_137,
    GPIO_PIN_138,
    GPIO_PIN_139,
    GPIO_PIN_140,
    GPIO_PIN_141,
    GPIO_PIN_142,
    GPIO_PIN_143,
    GPIO_PIN_144,
    GPIO_PIN_145,
    GPIO_PIN_146,
    GPIO_PIN_147,
    GPIO_PIN_148,
    GPIO_PIN_149,
    GPIO_PIN_150,
    GPIO_PIN_151,
    GPIO_PIN_152,
    GPIO_PIN_153,
    GPIO_PIN_154,
    GPIO_PIN_155,
    GPIO_PIN_156,
    GPIO_PIN_157,
    GPIO_PIN_158,
    GPIO_PIN_159,
    // Follows GPIO_PIN_159, so it is 160: the count of pins and the first number that is out of
    // range.
    GPIO_NUM_PIN
} VANTA_GPIO_PIN_e;

// What a pin does: a general-purpose input or output, or one of the seven alternate functions.
typedef enum {
    // The two general-purpose choices come first, so alternate function n has the value n + 1 and
    // ALT7 is 8. That no longer fits the three select bits a pin has in the multiplexer, so these
    // values are not raw select codes.
    VANTA_GPIO_FUNC_GPI = 0,
    VANTA_GPIO_FUNC_GPO,
    VANTA_GPIO_FUNC_ALT1,
    VANTA_GPIO_FUNC_ALT2,
    VANTA_GPIO_FUNC_ALT3,
    VANTA_GPIO_FUNC_ALT4,
    VANTA_GPIO_FUNC_ALT5,
    VANTA_GPIO_FUNC_ALT6,
    VANTA_GPIO_FUNC_ALT7,
} VANTA_GPIO_PIN_FUNC_e;

// Data gives the whole word and Bits its fields, so a field can be changed in a local copy and the
// register still accessed as one 32-bit word. The other register unions here work the same way.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Enable : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_GPIO_ENABLE_REG_u;

typedef struct {
    volatile UINT32 PinLevel;                 // 0x00
    volatile UINT32 PinDirection;             // 0x04: bit set = output
    volatile UINT32 IntType;                  // 0x08
    volatile UINT32 IntDualEdge;              // 0x0c
    volatile UINT32 IntPolarity;              // 0x10
    volatile UINT32 IntEnable;                // 0x14
    volatile UINT32 PinAltFuncSel;            // 0x18
    volatile UINT32 IntStatusRaw;             // 0x1c
    volatile UINT32 IntStatus;                // 0x20
    volatile UINT32 IntClear;                 // 0x24: write one to clear
    volatile UINT32 PinMask;                  // 0x28
    volatile VANTA_GPIO_ENABLE_REG_u Enable;  // 0x2c
} VANTA_GPIO_REG_s;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Update : 1;  // latches the new function selection
        UINT32 Reserved : 31;
    } Bits;
} VANTA_IO_MUX_UPDATE_REG_u;

typedef struct {
    // A pin's select code is spread over three words, one bit in each at the pin's own position,
    // which allows eight codes. Group 2 starts at word 6, offset 0x18.
    volatile UINT32 FuncSelect[VANTA_GPIO_NUM_GROUP][3];  // 0x00: three bit planes per group
    // The select words take 5 x 3 = 15 words and end at 0x3c; 45 more words bring the next field
    // to 0xf0.
    volatile UINT32 Reserved[45];                         // 0x3c
    volatile VANTA_IO_MUX_UPDATE_REG_u RegUpdate;         // 0xf0
} VANTA_IO_MUX_REG_s;

// Checking the last field is enough to catch a field added, removed or resized before it.
static_assert(offsetof(VANTA_GPIO_REG_s, Enable) == 0x2c, "GPIO layout");
static_assert(offsetof(VANTA_IO_MUX_REG_s, RegUpdate) == 0xf0, "pin multiplexer layout");
static_assert(GPIO_NUM_PIN == VANTA_GPIO_NUM_GROUP * VANTA_GPIO_PINS_PER_GROUP, "one pin number per pin");

// Columns of the pull and drive-strength address table.
enum {
    // These values index the second dimension of _VantaGPIO_PhyCtrlRegsAddrTable, so their order
    // has to match the order of addresses in its rows.
    VANTA_GPIO_PHY_PULL_ENABLE = 0,
    VANTA_GPIO_PHY_PULL_SELECT,
    VANTA_GPIO_PHY_DRIVE_STRENGTH0,
    VANTA_GPIO_PHY_DRIVE_STRENGTH1,
    VANTA_GPIO_NUM_PHY_CTRL_REG
};

extern "C" {
// The pointers are const but the registers behind them are not: a block can't be re-aimed, yet
// stays writable.
extern VANTA_GPIO_REG_s* const _pVantaGPIO_Reg[VANTA_GPIO_NUM_GROUP];
extern VANTA_IO_MUX_REG_s* const _pVantaIOMUX_Reg;
// Holds plain integer addresses, indexed by group and then by column; they have to be cast to a
// volatile pointer before use.
extern const UINTPTR _VantaGPIO_PhyCtrlRegsAddrTable[VANTA_GPIO_NUM_GROUP][VANTA_GPIO_NUM_PHY_CTRL_REG];

void VantaCSL_GpioEnable(UINT32 PinGroup);

// The three function words into the multiplexer, then latched.
void VantaCSL_GpioSetPinGrpFunc(UINT32 PinGroup, const UINT32* pPinGroupFunc);
void VantaCSL_GpioSetPinGrpPullCtrl(UINT32 PinGroup, UINT32 PullEnable, UINT32 PullSelect);
void VantaCSL_GpioSetPinGrpDriveStrength(UINT32 PinGroup, const UINT32* pPinGroupDriveStrength);
}

// Single register accesses, inline so that on the chip each is one load or store, not a call.
static inline void VantaCSL_GpioSetAltFuncSel(UINT32 PinGroup, UINT32 Value)
{
    VantaReg_WriteData(&_pVantaGPIO_Reg[PinGroup]->PinAltFuncSel, Value);
}

static inline void VantaCSL_GpioSetPinDirection(UINT32 PinGroup, UINT32 Direction)
{
    VantaReg_WriteData(&_pVantaGPIO_Reg[PinGroup]->PinDirection, Direction);
}

static inline void VantaCSL_GpioSetPinMask(UINT32 PinGroup, UINT32 Mask)
{
    VantaReg_WriteData(&_pVantaGPIO_Reg[PinGroup]->PinMask, Mask);
}

static inline void VantaCSL_GpioSetPinLevel(UINT32 PinGroup, UINT32 State)
{
    VantaReg_WriteData(&_pVantaGPIO_Reg[PinGroup]->PinLevel, State);
}

static inline UINT32 VantaCSL_GpioGetIntStatus(UINT32 PinGroup)
{
    return VantaReg_ReadData(&_pVantaGPIO_Reg[PinGroup]->IntStatus);
}

static inline void VantaCSL_GpioClearInt(UINT32 PinGroup, UINT32 PinBits)
{
    VantaReg_WriteData(&_pVantaGPIO_Reg[PinGroup]->IntClear, PinBits);
}

#endif
