// NAND controller register operations: commands issued through Cmd, their completion, timings,
// the BCH ECC set-up and the control bits the driver changes between operations.
#include "VantaCSL_NAND.h"

#include "VantaCSL_DMA.h"
#include "VantaCSL_FIO.h"

// Drives the NAND controller by changing fields of its registers, mostly through read-modify-write
// so that neighbouring bits survive. To send a command, the mode bits and address go in first and
// the code is written to Cmd last. Completion shows in two ways: CmdDoneIrq is raised, or CmdCode
// returns to NOP0. Reset and erase clear the flag before starting, so a later wait can't be ended
// by an earlier command. Timing, ECC and control set-up share the same registers, so a whole-word
// write to Ctrl has to come before the calls that adjust single bits.
VANTA_NAND_REG_s* const _pVantaNAND_Reg = reinterpret_cast<VANTA_NAND_REG_s*>(VANTA_NAND_BASE_ADDR);

// Replaces the low four bits of Cmd and keeps the address, which must therefore already be in
// place when this is called.
static void NandSetCmdCode(UINT32 CmdCode)
{
    VANTA_NAND_CMD_REG_u Cmd = VantaReg_Read(&_pVantaNAND_Reg->Cmd);
    Cmd.Bits.CmdCode = CmdCode;
    VantaReg_Write(&_pVantaNAND_Reg->Cmd, Cmd);
}

// Address bits 33 and 32 don't fit in Cmd and live in Ctrl. The commands sent here use addresses
// below 4 GB and pass 0, removing any older value.
static void NandSetAddr33_32(UINT32 HighBits)
{
    VANTA_NAND_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaNAND_Reg->Ctrl);
    Ctrl.Bits.Addr33_32 = HighBits;
    VantaReg_Write(&_pVantaNAND_Reg->Ctrl, Ctrl);
}

// The flag is cleared by writing 0 back to it, not 1.
void VantaCSL_NandClearCmdDone(void)
{
    VANTA_NAND_IRQ_STATUS_REG_u Irq = VantaReg_Read(&_pVantaNAND_Reg->IrqStatus);
    Irq.Bits.CmdDoneIrq = 0;
    VantaReg_Write(&_pVantaNAND_Reg->IrqStatus, Irq);
}

void VantaCSL_NandSendResetCmd(void)
{
    // Clearing after the command was issued could wipe out its own completion and leave the wait
    // looping.
    VantaCSL_NandClearCmdDone();
    NandSetCmdCode(VANTA_NAND_CMD_RESET);
}

// 2 ID cycles: plain read; 4: the 4-cycle read; any other count: the 5-byte read.
void VantaCSL_NandSendReadIdCmd(UINT8 NumIdCycle)
{
    // The two mode bits sit in different registers and both are set on each call, so no earlier
    // read leaves its mode behind. Id5Bytes and ReadId4Cycle become 0 and 0 for 2 cycles, 0 and 1
    // for 4, and 1 and 0 for 5.
    VANTA_NAND_EXT_CTRL_REG_u ExtCtrl = VantaReg_Read(&_pVantaNAND_Reg->ExtCtrl);
    ExtCtrl.Bits.Id5Bytes = (NumIdCycle == 2U || NumIdCycle == 4U) ? 0U : 1U;
    VantaReg_Write(&_pVantaNAND_Reg->ExtCtrl, ExtCtrl);

    VANTA_NAND_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaNAND_Reg->Ctrl);
    Ctrl.Bits.ReadId4Cycle = (NumIdCycle == 4U) ? 1U : 0U;
    VantaReg_Write(&_pVantaNAND_Reg->Ctrl, Ctrl);

    // The ID is read at address 0; Cmd may still hold the address of the last erase, so both parts
    // of the address are zeroed.
    NandSetAddr33_32(0U);
    VANTA_NAND_CMD_REG_u Cmd = VantaReg_Read(&_pVantaNAND_Reg->Cmd);
    Cmd.Bits.Addr = 0;
    VantaReg_Write(&_pVantaNAND_Reg->Cmd, Cmd);
    NandSetCmdCode(VANTA_NAND_CMD_READ_ID);
}

// Call once the read has completed. pDeviceID needs room for NumIdCycle bytes; a count other than
// 4 or 5 stores just the first two. An ID word of 0x11223344 is stored as 0x11, 0x22, 0x33, 0x44.
void VantaCSL_NandGetReadIdResponse(UINT8 NumIdCycle, UINT8* pDeviceID)
{
    VANTA_NAND_ID_REG_u Id = VantaReg_Read(&_pVantaNAND_Reg->ID);
    pDeviceID[0] = static_cast<UINT8>(Id.Bits.MakerID);
    pDeviceID[1] = static_cast<UINT8>(Id.Bits.DeviceID);
    if (NumIdCycle == 4U || NumIdCycle == 5U) {
        pDeviceID[2] = static_cast<UINT8>(Id.Bits.IdByte3);
        pDeviceID[3] = static_cast<UINT8>(Id.Bits.IdByte4);
    }
    if (NumIdCycle == 5U) {
        VANTA_NAND_EXT_ID_REG_u ExtId = VantaReg_Read(&_pVantaNAND_Reg->ExtID);
        pDeviceID[4] = static_cast<UINT8>(ExtId.Bits.IdByte5);
    }
}

// Polls with no timeout until the command code falls back to NOP0, then unpacks the status word.
// pStatus must hold four bytes; the lowest byte of the word goes to pStatus[0].
void VantaCSL_NandGetCmdResponse(UINT8* pStatus)
{
    VANTA_NAND_CMD_REG_u Cmd;
    do {
        Cmd = VantaReg_Read(&_pVantaNAND_Reg->Cmd);
    } while (Cmd.Bits.CmdCode != VANTA_NAND_CMD_NOP0);
    UINT32 Status = VantaReg_ReadData(&_pVantaNAND_Reg->Status);
    for (UINT32 i = 0; i < 4U; i++) {
        pStatus[i] = static_cast<UINT8>(Status >> (8U * i));
    }
}

// Addr is a byte address. For 0x00840000 the flash I/O block gets the full value and the Cmd field
// gets 0x84000.
void VantaCSL_NandSendBlockEraseCmd(UINT32 Addr)
{
    VantaReg_WriteData(&_pVantaFIO_Reg->FioDmaAddr, Addr);
    VantaCSL_NandClearCmdDone();
    NandSetAddr33_32(0U);
    VANTA_NAND_CMD_REG_u Cmd = VantaReg_Read(&_pVantaNAND_Reg->Cmd);
    Cmd.Bits.Addr = Addr >> 4;
    VantaReg_Write(&_pVantaNAND_Reg->Cmd, Cmd);
    NandSetCmdCode(VANTA_NAND_CMD_BLOCK_ERASE);
}

// Spins with no timeout, so it returns only after the flag is raised, and needs a command to have
// been sent. The flag is cleared on the way out, ready for the next command.
void VantaCSL_NandWaitCmdDone(void)
{
    VANTA_NAND_IRQ_STATUS_REG_u Irq;
    do {
        Irq = VantaReg_Read(&_pVantaNAND_Reg->IrqStatus);
    } while (Irq.Bits.CmdDoneIrq == 0U);
    Irq.Bits.CmdDoneIrq = 0;
    VantaReg_Write(&_pVantaNAND_Reg->IrqStatus, Irq);
}

void VantaCSL_NandSetTiming(const VANTA_NAND_TIMING_CTRL_s* pTiming)
{
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing0, pTiming->Timing0);
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing1, pTiming->Timing1);
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing2, pTiming->Timing2);
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing3, pTiming->Timing3);
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing4, pTiming->Timing4);
    VantaReg_WriteData(&_pVantaNAND_Reg->Timing5, pTiming->Timing5);
}

// BCH in the flash I/O block instead of the controller's own ECC: 512-byte sectors with 16
// (6-bit) or 32 (8-bit) spare bytes each, in the flash I/O and flash DMA stride controls.
void VantaCSL_NandEnableBCH(UINT32 BchBits)
{
    // An unsupported strength returns before any register is touched, leaving the current ECC
    // set-up in force.
    if (BchBits != 6U && BchBits != 8U) {
        return;
    }
    VANTA_NAND_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaNAND_Reg->Ctrl);
    Ctrl.Bits.EccGenSpareEnable = 0;
    Ctrl.Bits.EccGenMainEnable = 0;
    Ctrl.Bits.EccCheckSpareEnable = 0;
    Ctrl.Bits.EccCheckMainEnable = 0;
    VantaReg_Write(&_pVantaNAND_Reg->Ctrl, Ctrl);

    // Built from zero instead of from the register, so the fields not set here are written as 0.
    VANTA_FIO_DSM_CTRL_REG_u Dsm = {0};
    Dsm.Bits.DsmEnable = 1;
    // Strides are given as powers of two: 9 means 512 bytes, 4 means 16 and 5 means 32.
    Dsm.Bits.MainStrideSize = 9;
    Dsm.Bits.SpareStrideSize = (BchBits == 8U) ? 5U : 4U;
    VantaReg_Write(&_pVantaFIO_Reg->DsmCtrl, Dsm);

    VANTA_FIO_CTRL_REG_u FioCtrl = VantaReg_Read(&_pVantaFIO_Reg->Ctrl);
    FioCtrl.Bits.EccEnable = 1;
    FioCtrl.Bits.SpareReadEnable = 1;
    FioCtrl.Bits.BchEnable = 1;
    FioCtrl.Bits.SkipBlankPageEcc = 1;
    FioCtrl.Bits.Bch8Bits = (BchBits == 8U) ? 1U : 0U;
    VantaReg_Write(&_pVantaFIO_Reg->Ctrl, FioCtrl);

    // The DMA channel gets the very same word, so both blocks split main and spare data at the
    // same boundaries.
    VantaReg_Write(&_pVantaFDMA_Reg->Chan0DsmCtrl, Dsm);
}

void VantaCSL_NandSetWriteProtect(UINT32 Enable)
{
    VANTA_NAND_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaNAND_Reg->Ctrl);
    // Reduced to 0 or 1 first, because assigning 2 to a one-bit field would store 0.
    Ctrl.Bits.WriteProtectEnable = (Enable != 0U) ? 1U : 0U;
    VantaReg_Write(&_pVantaNAND_Reg->Ctrl, Ctrl);
}

void VantaCSL_NandSetSpare2x(void)
{
    VANTA_NAND_EXT_CTRL_REG_u ExtCtrl = VantaReg_Read(&_pVantaNAND_Reg->ExtCtrl);
    ExtCtrl.Bits.Spare2xEnable = 1;
    VantaReg_Write(&_pVantaNAND_Reg->ExtCtrl, ExtCtrl);
}

// The first command byte lands in bits 16 to 23 and the second in bits 0 to 7: the pair 0x80, 0x10
// gives 0x00800010, provided the reserved bits read as 0.
static void NandSetCmdWords(volatile VANTA_NAND_CMD_WORD_REG_u* pReg, UINT8 CmdWord1, UINT8 CmdWord2)
{
    VANTA_NAND_CMD_WORD_REG_u Words = VantaReg_Read(pReg);
    Words.Bits.CmdWord1 = CmdWord1;
    Words.Bits.CmdWord2 = CmdWord2;
    VantaReg_Write(pReg, Words);
}

void VantaCSL_NandSetReadCmdWords(UINT8 CmdWord1, UINT8 CmdWord2)
{
    NandSetCmdWords(&_pVantaNAND_Reg->ReadCmd, CmdWord1, CmdWord2);
}

void VantaCSL_NandSetProgCmdWords(UINT8 CmdWord1, UINT8 CmdWord2)
{
    NandSetCmdWords(&_pVantaNAND_Reg->ProgCmd, CmdWord1, CmdWord2);
}
