// NAND controller registers (0xe0001100, inside the flash I/O block).
#ifndef VANTA_CSL_NAND_H
#define VANTA_CSL_NAND_H

#include <stddef.h>

#include "VantaPort.h"

// Lays out the NAND controller's registers as a struct over fixed addresses and declares the
// operations on them. Each command code goes into the low bits of Cmd, beside the address it
// applies to, while Ctrl and ExtCtrl hold the mode bits that shape it. Results come back in
// Status, ID and ExtID, and completion in IrqStatus. A caller sends a command, waits for it to
// finish and then fetches the response. The command bytes for the chip are separate from the
// controller's codes and are kept in ReadCmd and ProgCmd.
#define VANTA_NAND_BASE_ADDR 0xe0001100U

// Command bytes the controller sends to the chip: a page read is 0x00, address, 0x30; a page
// program is 0x80, address, data, 0x10 (ReadCmd and ProgCmd hold each pair).
#define VANTA_NAND_CMD_BYTE_READ 0x00U
// Goes into CmdWord2 of ReadCmd, after 0x00 in CmdWord1.
#define VANTA_NAND_CMD_BYTE_READ_CONFIRM 0x30U
#define VANTA_NAND_CMD_BYTE_PROGRAM 0x80U
#define VANTA_NAND_CMD_BYTE_PROGRAM_CONFIRM 0x10U

// Command codes of the Cmd register's CmdCode field.
enum _VANTA_NAND_CMD_e_ {
    // Also the idle value: CmdCode reads as this once a command has finished, which is what
    // VantaCSL_NandGetCmdResponse polls for.
    VANTA_NAND_CMD_NOP0 = 0,
    VANTA_NAND_CMD_DMA = 1,
    VANTA_NAND_CMD_RESET = 2,
    VANTA_NAND_CMD_NOP1 = 3,
    VANTA_NAND_CMD_NOP2 = 4,
    VANTA_NAND_CMD_NOP3 = 5,
    VANTA_NAND_CMD_NOP4 = 6,
    VANTA_NAND_CMD_COPYBACK = 7,
    VANTA_NAND_CMD_NOP5 = 8,
    VANTA_NAND_CMD_BLOCK_ERASE = 9,
    VANTA_NAND_CMD_READ_ID = 10,
    VANTA_NAND_CMD_NOP6 = 11,
    VANTA_NAND_CMD_READ_STATUS = 12,
    VANTA_NAND_CMD_NOP7 = 13,
    VANTA_NAND_CMD_READ = 14,
    VANTA_NAND_CMD_PAGE_PROGRAM = 15
};

// Mixes lasting chip settings with bits that change per command, so a single-field update has to
// preserve the rest of the word.
typedef union {
    UINT32 Data;
    struct {
        UINT32 DataBusWidth : 2;
        UINT32 NumBank : 2;
        UINT32 ChipSize : 3;
        UINT32 DataBus16Bit : 1;
        UINT32 IrqEnable : 1;
        UINT32 WriteProtectEnable : 1;
        UINT32 WriteWithAutoStatusUpdate : 1;
        UINT32 Reserved0 : 5;
        // This bit and the next three switch the controller's own ECC; VantaCSL_NandEnableBCH
        // clears all four when the flash I/O block takes over.
        UINT32 EccGenSpareEnable : 1;
        UINT32 EccGenMainEnable : 1;
        UINT32 EccCheckSpareEnable : 1;
        UINT32 EccCheckMainEnable : 1;
        UINT32 CopyBackCmdEnable : 1;
        UINT32 CopyConfirm : 1;
        UINT32 ReadConfirm : 1;
        // Works together with Id5Bytes in ExtCtrl; at most one of the two is set by a read-ID
        // command.
        UINT32 ReadId4Cycle : 1;
        UINT32 PageAddr3Cycle : 1;
        UINT32 ColumnAddr2Cycle : 1;
        UINT32 SpareEnable : 1;
        UINT32 SpareAddr : 1;
        // Extends the 32-bit address in Cmd to 34 bits.
        UINT32 Addr33_32 : 2;
        UINT32 Reserved1 : 2;
    } Bits;
} VANTA_NAND_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 CmdCode : 4;
        UINT32 Addr : 28;  // byte address with its low 4 bits dropped
    } Bits;
} VANTA_NAND_CMD_REG_u;

// The bytes sit in reverse order: the first one the chip returns, the maker, is in the top byte.
typedef union {
    UINT32 Data;
    struct {
        UINT32 IdByte4 : 8;
        UINT32 IdByte3 : 8;
        UINT32 DeviceID : 8;
        UINT32 MakerID : 8;
    } Bits;
} VANTA_NAND_ID_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 CmdCode : 4;
        UINT32 Reserved0 : 12;
        // Fifteen bits, so the largest length it can show is 32767.
        UINT32 RemainedDataLength : 15;
        UINT32 Reserved1 : 1;
    } Bits;
} VANTA_NAND_ACT_CMD_REG_u;

typedef union {
    UINT32 Data;
    struct {
        // Raised on completion and cleared by writing 0. It stays set until then, so it has to be
        // cleared before a new command is waited for.
        UINT32 CmdDoneIrq : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_NAND_IRQ_STATUS_REG_u;

// The command pair of a page read (ReadCmd) or program (ProgCmd).
typedef union {
    UINT32 Data;
    struct {
        UINT32 CmdWord2 : 8;
        UINT32 Reserved0 : 8;
        UINT32 CmdWord1 : 8;
        UINT32 Reserved1 : 8;
    } Bits;
} VANTA_NAND_CMD_WORD_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 Spare2xEnable : 1;
        UINT32 Reserved0 : 22;
        // Bit 23, after one used and 22 reserved bits. Selects the 5-byte ID read, whose last byte
        // appears in ExtID.
        UINT32 Id5Bytes : 1;
        UINT32 Reserved1 : 8;
    } Bits;
} VANTA_NAND_EXT_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        // The fifth ID byte, which has no room in the four-byte ID register.
        UINT32 IdByte5 : 8;
        UINT32 Reserved : 24;
    } Bits;
} VANTA_NAND_EXT_ID_REG_u;

// Three 8-bit timings kept apart from the six words of VANTA_NAND_TIMING_CTRL_s;
// VantaCSL_NandSetTiming leaves this register as it is.
typedef union {
    UINT32 Data;
    struct {
        UINT32 tCRL : 8;
        UINT32 tADL : 8;
        UINT32 tRHW : 8;
        UINT32 Reserved : 8;
    } Bits;
} VANTA_NAND_TIMING6_REG_u;

typedef struct {
    volatile UINT32 Reserved0[8];                    // 0x00
    volatile VANTA_NAND_CTRL_REG_u Ctrl;             // 0x20
    volatile VANTA_NAND_CMD_REG_u Cmd;               // 0x24
    volatile UINT32 Timing0;                         // 0x28
    volatile UINT32 Timing1;                         // 0x2c
    volatile UINT32 Timing2;                         // 0x30
    volatile UINT32 Timing3;                         // 0x34
    volatile UINT32 Timing4;                         // 0x38
    volatile UINT32 Timing5;                         // 0x3c
    volatile UINT32 Status;                          // 0x40: four status bytes
    volatile VANTA_NAND_ID_REG_u ID;                 // 0x44
    volatile UINT32 CopyDestAddr;                    // 0x48
    volatile VANTA_NAND_ACT_CMD_REG_u ActCmd;        // 0x4c
    volatile VANTA_NAND_IRQ_STATUS_REG_u IrqStatus;  // 0x50
    volatile VANTA_NAND_CMD_WORD_REG_u ReadCmd;      // 0x54
    volatile VANTA_NAND_CMD_WORD_REG_u ProgCmd;      // 0x58
    volatile VANTA_NAND_EXT_CTRL_REG_u ExtCtrl;      // 0x5c
    volatile VANTA_NAND_EXT_ID_REG_u ExtID;          // 0x60
    volatile VANTA_NAND_TIMING6_REG_u Timing6;       // 0x64
    volatile UINT32 Reserved1[2];                    // 0x68
    volatile UINT32 CusCmd;                          // 0x70
    volatile UINT32 CusCmdWord;                      // 0x74
    volatile UINT32 Reserved2[2];                    // 0x78
    volatile UINT32 CusCmdData[8];                   // 0x80
} VANTA_NAND_REG_s;

// The checks are spread along the struct, so a wrong field size is reported near where it occurs.
static_assert(offsetof(VANTA_NAND_REG_s, Ctrl) == 0x20, "NAND layout");
static_assert(offsetof(VANTA_NAND_REG_s, Status) == 0x40, "NAND layout");
static_assert(offsetof(VANTA_NAND_REG_s, IrqStatus) == 0x50, "NAND layout");
static_assert(offsetof(VANTA_NAND_REG_s, Timing6) == 0x64, "NAND layout");
static_assert(offsetof(VANTA_NAND_REG_s, CusCmd) == 0x70, "NAND layout");
static_assert(offsetof(VANTA_NAND_REG_s, CusCmdData) == 0x80, "NAND layout");

// The six timing words, each laid out like its register.
typedef struct {
    // The words are copied to the registers unchanged, so the caller must already have packed the
    // timings into their fields.
    UINT32 Timing0;
    UINT32 Timing1;
    UINT32 Timing2;
    UINT32 Timing3;
    UINT32 Timing4;
    UINT32 Timing5;
} VANTA_NAND_TIMING_CTRL_s;

extern "C" {
extern VANTA_NAND_REG_s* const _pVantaNAND_Reg;

void VantaCSL_NandSendResetCmd(void);
void VantaCSL_NandSendReadIdCmd(UINT8 NumIdCycle);
void VantaCSL_NandGetReadIdResponse(UINT8 NumIdCycle, UINT8* pDeviceID);
void VantaCSL_NandGetCmdResponse(UINT8* pStatus);
void VantaCSL_NandSendBlockEraseCmd(UINT32 Addr);
void VantaCSL_NandWaitCmdDone(void);
void VantaCSL_NandSetTiming(const VANTA_NAND_TIMING_CTRL_s* pTiming);
void VantaCSL_NandEnableBCH(UINT32 BchBits);
void VantaCSL_NandClearCmdDone(void);
void VantaCSL_NandSetWriteProtect(UINT32 Enable);
void VantaCSL_NandSetSpare2x(void);
void VantaCSL_NandSetReadCmdWords(UINT8 CmdWord1, UINT8 CmdWord2);
void VantaCSL_NandSetProgCmdWords(UINT8 CmdWord1, UINT8 CmdWord2);
}

// Single register accesses, inline so that on the chip each is one load or store, not a call.
static inline void VantaCSL_NandSetCtrl(UINT32 CtrlRegVal)
{
    VantaReg_WriteData(&_pVantaNAND_Reg->Ctrl, CtrlRegVal);
}

#endif
