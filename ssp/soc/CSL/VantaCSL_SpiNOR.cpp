// SPI-NOR controller register operations.
#include "VantaCSL_SpiNOR.h"

#include "VantaCSL_RCT.h"

// Loads a one-byte command into the SPI-NOR controller, polls for its completion and sets the
// clocks that feed it. VantaCSL_NorReset does not write Start, so the transfer has to be started
// between it and VantaCSL_NorWaitInt. The reference clock fields live in the reset-clock-power
// block, not in the controller.
VANTA_NOR_REG_s* const pVantaNOR_Reg = reinterpret_cast<VANTA_NOR_REG_s*>(VANTA_NOR_BASE_ADDR);

int VantaCSL_NorReset(UINT8 CmdIndex)
{
    VANTA_NOR_CMD_FMT_REG_u CmdFmt = {};
    CmdFmt.Bits.CmdLength = 1U;
    VantaReg_Write(&pVantaNOR_Reg->CmdFmt, CmdFmt);

    // Clearing the word first leaves Cmd1 and Cmd2 at 0 when the read-back value gets its Cmd0.
    VantaReg_WriteData(&pVantaNOR_Reg->Command, 0U);
    VANTA_NOR_COMMAND_REG_u Command = VantaReg_Read(&pVantaNOR_Reg->Command);
    Command.Bits.Cmd0 = CmdIndex;
    VantaReg_Write(&pVantaNOR_Reg->Command, Command);
    return 0;
}

int VantaCSL_NorWaitInt(void)
{
    VANTA_NOR_IRQ_REG_u Raw;
    do {
        Raw = VantaReg_Read(&pVantaNOR_Reg->IrqRawStatus);
    } while (Raw.Bits.DataLenthreach == 0U);

    VANTA_NOR_IRQ_REG_u Clear = VantaReg_Read(&pVantaNOR_Reg->IrqClear);
    Clear.Bits.DataLenthreach = 1U;
    VantaReg_Write(&pVantaNOR_Reg->IrqClear, Clear);
    return 0;
}

int VantaCSL_NorSetClkDivider(UINT32 Divider)
{
    VANTA_NOR_FLOW_CTRL_REG_u Flow = VantaReg_Read(&pVantaNOR_Reg->FlowControl);
    // The field is 8 bits wide, so a divider of 0x102 ends up as 2.
    Flow.Bits.ClkDivider = Divider & 0xffU;
    VantaReg_Write(&pVantaNOR_Reg->FlowControl, Flow);
    return 0;
}

int VantaCSL_NorSetRefClkSelect(UINT32 ClkSrc)
{
    UINT32 Word = VantaReg_ReadData(&_pVantaRCT_Reg->Spi2RefClkSelect);
    VantaReg_WriteData(&_pVantaRCT_Reg->Spi2RefClkSelect, (Word & ~0x3U) | (ClkSrc & 0x3U));
    return 0;
}

int VantaCSL_NorSetRefClkDivider(UINT32 Divider)
{
    UINT32 Word = VantaReg_ReadData(&_pVantaRCT_Reg->Spi2ClkDivider);
    VantaReg_WriteData(&_pVantaRCT_Reg->Spi2ClkDivider, (Word & 0xff000000U) | (Divider & 0xffffffU));
    return 0;
}
