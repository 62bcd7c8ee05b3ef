// Generic interrupt controller registers: distributor at 0xf0041000, CPU interface at 0xf0042000.
#ifndef VANTA_CSL_GIC_H
#define VANTA_CSL_GIC_H

#include "VantaPort.h"

// Describes the interrupt controller as memory-mapped structures and gives numbers to the lines
// that the setters take. A line number selects a word and a field inside the distributor's arrays,
// while the CPU interface holds what a core uses to take and finish interrupts. The number is one
// byte wide, so a larger value would wrap to another line.
typedef UINT8 VANTA_INT_ID_e;  // 0-15 SGI, 16-31 PPI, 32-127 SPI

enum {
    VANTA_INT_SPI_ID32_TIMER0 = 32,
    VANTA_INT_SPI_ID33_TIMER1 = 33,
    VANTA_INT_SPI_ID34_TIMER2 = 34,
    VANTA_INT_SPI_ID35_TIMER3 = 35,
    VANTA_INT_SPI_ID36_TIMER4 = 36,
    VANTA_INT_SPI_ID37_TIMER5 = 37,
    VANTA_INT_SPI_ID38_TIMER6 = 38,
    VANTA_INT_SPI_ID60_GPIO4 = 60,
    VANTA_INT_SPI_ID81_GPIO3 = 81,
    VANTA_INT_SPI_ID82_GPIO2 = 82,
    VANTA_INT_SPI_ID83_GPIO1 = 83,
    VANTA_INT_SPI_ID84_GPIO0 = 84,
    VANTA_INT_SPI_ID93_UART0 = 93,
    VANTA_INT_SPI_ID95_TIMER7 = 95,
    VANTA_INT_SPI_ID102_FDMA = 102,
    VANTA_INT_SPI_ID104_FIO_CMD = 104,
    VANTA_INT_SPI_ID105_FIO_DMA = 105,
    VANTA_INT_SPI_ID106_SDXC = 106,
    VANTA_INT_SPI_ID107_SD = 107,
    VANTA_INT_SPI_ID108_SPI_NOR = 108,
    VANTA_INT_SPI_ID112_UART1 = 112,
    VANTA_INT_SPI_ID125_UART2 = 125,
    // Upper bound for line numbers, not a count of the names above, which leave gaps.
    VANTA_NUM_INTERRUPT = 128
};

typedef UINT8 VANTA_INT_SENSE_e;
enum { VANTA_INT_HIGH_LEVEL_TRIGGER = 0, VANTA_INT_RISING_EDGE_TRIGGER = 1 };

// These values run opposite to the group bit, where 1 means IRQ, so a type has to be converted
// before it is passed as IntGroup.
typedef UINT8 VANTA_INT_TYPE_e;
enum { VANTA_INT_IRQ = 0, VANTA_INT_FIQ = 1 };

typedef struct {
    volatile UINT32 IntCtrl;             // 0x000
    volatile UINT32 IntCtrlType;         // 0x004
    volatile UINT32 Reserved0[30];       // 0x008
    volatile UINT32 IntGroup[16];        // 0x080: 1 = group 1 (IRQ), 0 = group 0 (FIQ)
    volatile UINT32 Reserved1[16];       // 0x0c0
    volatile UINT32 IntSetEnable[16];    // 0x100: write 1 to enable
    volatile UINT32 Reserved2[16];       // 0x140
    volatile UINT32 IntClearEnable[16];  // 0x180: write 1 to disable
    volatile UINT32 Reserved3[16];       // 0x1c0
    volatile UINT32 Reserved4[128];      // 0x200
    volatile UINT32 IntPriority[128];    // 0x400: one byte per line
    volatile UINT32 Reserved5[128];      // 0x600
    volatile UINT32 IntTarget[128];      // 0x800: one byte per line
    volatile UINT32 Reserved6[128];      // 0xa00
    volatile UINT32 IntConfig[32];       // 0xc00: two bits per line, upper bit = edge
} VANTA_GIC_DISTRIBUTOR_REG_s;

// Data gives the whole word for a single bus access, Bits the same word by field; the widths have
// to add up to 32.
typedef union {
    UINT32 Data;
    struct {
        UINT32 EnableGroup0 : 1;
        UINT32 EnableGroup1 : 1;
        UINT32 AckCtrl : 1;
        UINT32 FiqEnable : 1;
        UINT32 BinaryPointRegSelect : 1;
        UINT32 FiqBypassDisable0 : 1;
        UINT32 IrqBypassDisable0 : 1;
        UINT32 FiqBypassDisable1 : 1;
        UINT32 IrqBypassDisable1 : 1;
        UINT32 Reserved : 23;
    } Bits;
} VANTA_GIC_CPU_CTRL_REG_u;

typedef struct {
    volatile VANTA_GIC_CPU_CTRL_REG_u Ctrl;  // 0x000
    // Only interrupts with a priority value lower than this one reach the core, so 0 blocks all of
    // them.
    volatile UINT32 PriorityMask;            // 0x004
    volatile UINT32 BinaryPoint;             // 0x008
    // Reading has a side effect: it acknowledges the pending interrupt and returns its number, so
    // read it once per interrupt.
    volatile UINT32 IntAck;                  // 0x00c
    // Takes the value read from IntAck when the handler is done.
    volatile UINT32 EndOfInt;                // 0x010
} VANTA_GIC_CPU_IF_REG_s;

extern "C" {
extern VANTA_GIC_DISTRIBUTOR_REG_s* const _pVantaGIC_DistReg;
extern VANTA_GIC_CPU_IF_REG_s* const _pVantaGIC_CpuIfReg;

int VantaCSL_GicSetIntGroup(VANTA_INT_ID_e IntID, int IntGroup);
int VantaCSL_GicSetIntPriority(VANTA_INT_ID_e IntID, UINT32 Priority);
int VantaCSL_GicSetIntTargetCore(VANTA_INT_ID_e IntID, UINT32 CpuIdBitMask);
int VantaCSL_GicSetIntConfig(VANTA_INT_ID_e IntID, VANTA_INT_SENSE_e IntSense);
}

// Single register accesses, inline so that on the chip each is one load or store, not a call.
static inline int VantaCSL_GicSetIntEnable(VANTA_INT_ID_e IntID)
{
    VantaReg_WriteData(&_pVantaGIC_DistReg->IntSetEnable[IntID / 32], 1U << (IntID % 32U));
    return 0;
}

static inline int VantaCSL_GicClearIntEnable(VANTA_INT_ID_e IntID)
{
    VantaReg_WriteData(&_pVantaGIC_DistReg->IntClearEnable[IntID / 32], 1U << (IntID % 32U));
    return 0;
}

#endif
