// SPI-NOR flash controller registers (block at 0xe0031000) and its clock controls in the
// reset-clock-power block (Spi2RefClkSelect, Spi2ClkDivider).
#ifndef VANTA_CSL_SPINOR_H
#define VANTA_CSL_SPINOR_H

#include <stddef.h>

#include "VantaPort.h"

typedef union {
    UINT32 Data;
    struct {
        UINT32 DataLength : 22;
        UINT32 DummyLength : 5;
        UINT32 AddrLength : 3;
        UINT32 CmdLength : 2;
    } Bits;
} VANTA_NOR_CMD_FMT_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 DataReadn : 1;
        UINT32 DataWriteen : 1;
        UINT32 Reserved0 : 7;
        UINT32 RxLane : 1;
        UINT32 NumDataLane : 2;
        UINT32 NumAddrLane : 2;
        UINT32 NumCmdLane : 2;
        UINT32 Reserved1 : 8;
        UINT32 LSBFirst : 1;
        UINT32 Reserved2 : 3;
        UINT32 DataDTR : 1;
        UINT32 DummyDTR : 1;
        UINT32 AddressDTR : 1;
        UINT32 CmdDTR : 1;
    } Bits;
} VANTA_NOR_DTR_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 RxSampleDelay : 5;
        UINT32 Reserved : 5;
        UINT32 ClkDivider : 8;
        UINT32 ChipSelect : 8;
        UINT32 HoldSwitchphase : 1;
        UINT32 SpiClkPolarity : 1;
        UINT32 Hold : 3;
        UINT32 FlowControl : 1;
    } Bits;
} VANTA_NOR_FLOW_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Cmd0 : 8;
        UINT32 Cmd1 : 8;
        UINT32 Cmd2 : 8;
        UINT32 Reserved : 8;
    } Bits;
} VANTA_NOR_COMMAND_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 1;
        UINT32 TxFifoNotFull : 1;
        UINT32 TxFifoEmpty : 1;
        UINT32 RxFifoNotEmpty : 1;
        UINT32 RxFifoFull : 1;
        UINT32 Reserved1 : 27;
    } Bits;
} VANTA_NOR_FIFO_STATUS_REG_u;

// IrqEnable, IrqStatus, IrqRawStatus and IrqClear.
typedef union {
    UINT32 Data;
    struct {
        UINT32 TxAlmostEmpty : 1;
        UINT32 TxOverflow : 1;
        UINT32 RxUnderflow : 1;
        UINT32 RxOverflow : 1;
        UINT32 RxAlmostfull : 1;
        UINT32 DataLenthreach : 1;  // the transfer's data length is reached: it is done
        UINT32 Txunderflow : 1;
        UINT32 Reserved : 25;
    } Bits;
} VANTA_NOR_IRQ_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Reset : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_NOR_FIFO_RESET_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Strttrx : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_NOR_START_REG_u;

typedef struct {
    volatile VANTA_NOR_CMD_FMT_REG_u CmdFmt;          // 0x00
    volatile VANTA_NOR_DTR_CTRL_REG_u DTR_Ctrl;       // 0x04
    volatile VANTA_NOR_FLOW_CTRL_REG_u FlowControl;   // 0x08
    volatile VANTA_NOR_COMMAND_REG_u Command;         // 0x0c
    volatile UINT32 Addr1;                            // 0x10
    volatile UINT32 Addr0;                            // 0x14
    volatile UINT32 EnableDMA;                        // 0x18
    volatile UINT32 TxFifoThreshold;                  // 0x1c
    volatile UINT32 RxFifoThreshold;                  // 0x20
    volatile UINT32 TxLevel;                          // 0x24
    volatile UINT32 RxLevel;                          // 0x28
    volatile VANTA_NOR_FIFO_STATUS_REG_u FIFOStatus;  // 0x2c
    volatile VANTA_NOR_IRQ_REG_u IrqEnable;           // 0x30
    volatile VANTA_NOR_IRQ_REG_u IrqStatus;           // 0x34
    volatile VANTA_NOR_IRQ_REG_u IrqRawStatus;        // 0x38
    volatile VANTA_NOR_IRQ_REG_u IrqClear;            // 0x3c
    volatile VANTA_NOR_FIFO_RESET_REG_u TxFIFOReset;  // 0x40
    volatile VANTA_NOR_FIFO_RESET_REG_u RxFIFOReset;  // 0x44
    volatile UINT32 Reserved0[2];                     // 0x48
    volatile VANTA_NOR_START_REG_u Start;             // 0x50
    volatile UINT32 Reserved1[43];                    // 0x54
    volatile UINT32 TxData[64];                       // 0x100
    volatile UINT32 RxData[64];                       // 0x200
} VANTA_NOR_REG_s;

static_assert(offsetof(VANTA_NOR_REG_s, FIFOStatus) == 0x2c, "SPI-NOR layout");
static_assert(offsetof(VANTA_NOR_REG_s, Start) == 0x50, "SPI-NOR layout");
static_assert(offsetof(VANTA_NOR_REG_s, RxData) == 0x200, "SPI-NOR layout");

#define VANTA_NOR_BASE_ADDR 0xe0031000U

// Clock sources of Spi2RefClkSelect.
enum { VANTA_SPINOR_CLK_SRC_ENET = 0, VANTA_SPINOR_CLK_SRC_CORE = 1 };

extern "C" {
extern VANTA_NOR_REG_s* const pVantaNOR_Reg;

// Loads a command-only transfer: one command byte, no address, dummy or data.
int VantaCSL_NorReset(UINT8 CmdIndex);
// Waits (without a time-out) until the transfer has reached its data length, then clears that.
int VantaCSL_NorWaitInt(void);
int VantaCSL_NorSetClkDivider(UINT32 Divider);     // FlowControl ClkDivider
int VantaCSL_NorSetRefClkSelect(UINT32 ClkSrc);    // Spi2RefClkSelect bits 0-1
int VantaCSL_NorSetRefClkDivider(UINT32 Divider);  // Spi2ClkDivider bits 0-23
}

// Single register accesses, inline so that on the chip each is one load or store, not a call.
static inline int VantaCSL_NorSetFlowControl(UINT32 Word)
{
    VantaReg_WriteData(&pVantaNOR_Reg->FlowControl, Word);
    return 0;
}

#endif
