// SPI-NOR controller driver.
#include "VantaRTSL_SpiNOR.h"

#include "VantaCSL_SpiNOR.h"
#include "VantaRTSL_PLL.h"

// Runs SPI-NOR transfers from this shared record and the controller registers.
// VantaRTSL_NorSetSPIClk sets the rate, VantaRTSL_NorSendCmd starts a loaded transfer, and
// VantaRTSL_NorWaitInt waits for its end and turns the interrupts off again. While pNorDevInfo is
// NULL, the reset commands and the transfer types that need data lanes return -1.
VANTA_RTSL_NOR_SPI_CTRL_s _VantaRTSL_NorSpiCtrl;

static const UINT32 kNorMinClkDivider = 2U;
static const UINT32 kNorMaxClkDivider = 0xffU;  // 8-bit ClkDivider field
static const UINT32 kNorStaleRxWords = 55U;     // 220 bytes of the receive FIFO

int VantaRTSL_NorSetSPIClk(UINT32 Frequency)
{
    VantaCSL_NorSetRefClkSelect(VANTA_SPINOR_CLK_SRC_CORE);
    // The smallest divider is 2, so the source is asked for twice the SPI rate. The rate really
    // obtained is read back and may differ.
    VantaRTSL_PllSetSpiNorClk(2U * Frequency);

    // The first divider whose clock is not above Frequency, compared exactly.
    UINT64 SpiNorClk = VantaRTSL_PllGetSpiNorClk();
    for (UINT32 Divider = kNorMinClkDivider; Divider <= kNorMaxClkDivider; Divider++) {
        VantaCSL_NorSetClkDivider(Divider);
        // With 50 MHz wanted and a 120 MHz source, divider 2 gives 100 < 120 and divider 3 gives
        // 150 >= 120, so the SPI clock runs at 40 MHz. The product is 64 bits wide because 50 MHz
        // times 255 does not fit in 32.
        if (static_cast<UINT64>(Frequency) * Divider >= SpiNorClk) {
            return 0;
        }
    }
    VantaRTSL_PllSetSpiNorClk(0U);
    return -1;
}

// Empties the receive FIFO of what an earlier transfer left in it.
static void NorDrainRxFifo(void)
{
    VANTA_NOR_FIFO_STATUS_REG_u Status = VantaReg_Read(&pVantaNOR_Reg->FIFOStatus);
    // With nothing to drain, neither FIFO is reset; the transmit FIFO is reset only along with a
    // receive FIFO that holds data.
    if (Status.Bits.RxFifoNotEmpty == 0U) {
        return;
    }
    VANTA_NOR_FIFO_RESET_REG_u Reset = VantaReg_Read(&pVantaNOR_Reg->RxFIFOReset);
    Reset.Bits.Reset = 1U;
    VantaReg_Write(&pVantaNOR_Reg->RxFIFOReset, Reset);
    Reset = VantaReg_Read(&pVantaNOR_Reg->TxFIFOReset);
    Reset.Bits.Reset = 1U;
    VantaReg_Write(&pVantaNOR_Reg->TxFIFOReset, Reset);
    for (UINT32 i = 0; i < kNorStaleRxWords; i++) {
        (void)VantaReg_ReadData(&pVantaNOR_Reg->RxData[i]);
    }
}

int VantaRTSL_NorSendCmd(UINT8 CmdType)
{
    const VANTA_NORSPI_DEV_INFO_s* pDev = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
    bool NeedsLanes = CmdType == VANTA_NORSPI_CMD_PROGRAM || CmdType == VANTA_NORSPI_CMD_READ ||
                      CmdType == VANTA_NORSPI_CMD_READ_DTR || CmdType == VANTA_NORSPI_CMD_READ_ADDR_LANES ||
                      CmdType == VANTA_NORSPI_CMD_PROGRAM_ADDR_LANES;
    if (CmdType < VANTA_NORSPI_CMD_SEND || CmdType > VANTA_NORSPI_CMD_PROGRAM_ADDR_LANES ||
        (NeedsLanes && pDev == NULL)) {
        return -1;
    }
    UINT32 ReadLanes = (pDev != NULL) ? (pDev->Read.DataLane & 3U) : 0U;
    UINT32 ProgramLanes = (pDev != NULL) ? (pDev->Program.DataLane & 3U) : 0U;

    VANTA_NOR_DTR_CTRL_REG_u Ctrl = {};
    switch (CmdType) {
    case VANTA_NORSPI_CMD_SEND: Ctrl.Bits.DataWriteen = 1U; break;
    case VANTA_NORSPI_CMD_READ_REG:
        NorDrainRxFifo();
        Ctrl.Bits.DataReadn = 1U;
        Ctrl.Bits.RxLane = 1U;
        Ctrl.Bits.NumDataLane = 1U;
        break;
    case VANTA_NORSPI_CMD_PROGRAM:
        Ctrl.Bits.DataWriteen = 1U;
        Ctrl.Bits.NumDataLane = ProgramLanes;
        break;
    case VANTA_NORSPI_CMD_READ:
        Ctrl.Bits.DataReadn = 1U;
        Ctrl.Bits.NumDataLane = ReadLanes;
        break;
    case VANTA_NORSPI_CMD_READ_DTR:
        Ctrl.Bits.DataReadn = 1U;
        Ctrl.Bits.NumDataLane = ReadLanes;
        Ctrl.Bits.NumAddrLane = ReadLanes;
        Ctrl.Bits.DataDTR = 1U;
        Ctrl.Bits.AddressDTR = 1U;
        break;
    case VANTA_NORSPI_CMD_READ_ADDR_LANES:
        Ctrl.Bits.DataReadn = 1U;
        Ctrl.Bits.NumDataLane = ReadLanes;
        Ctrl.Bits.NumAddrLane = ReadLanes;
        break;
    case VANTA_NORSPI_CMD_WRITE_REG:
        Ctrl.Bits.DataWriteen = 1U;
        Ctrl.Bits.RxLane = 1U;
        break;
    default:  // VANTA_NORSPI_CMD_PROGRAM_ADDR_LANES
        Ctrl.Bits.DataWriteen = 1U;
        Ctrl.Bits.NumDataLane = ProgramLanes;
        Ctrl.Bits.NumAddrLane = ProgramLanes;
        break;
    }
    if (pDev != NULL && pDev->LSBFirst != 0U) {
        Ctrl.Bits.LSBFirst = 1U;
    }
    VantaReg_Write(&pVantaNOR_Reg->DTR_Ctrl, Ctrl);

    VANTA_NOR_IRQ_REG_u Enable = VantaReg_Read(&pVantaNOR_Reg->IrqEnable);
    Enable.Bits.DataLenthreach = 1U;
    VantaReg_Write(&pVantaNOR_Reg->IrqEnable, Enable);

    VANTA_NOR_START_REG_u Start = VantaReg_Read(&pVantaNOR_Reg->Start);
    Start.Bits.Strttrx = 1U;
    VantaReg_Write(&pVantaNOR_Reg->Start, Start);
    return 0;
}

// Hands over the device's command byte, then starts it as a plain send, which needs no data lanes.
// It does not wait for the end; that is left to VantaRTSL_NorWaitInt.
static int NorSendDeviceCmd(UINT8 CmdIndex)
{
    VantaCSL_NorReset(CmdIndex);
    return VantaRTSL_NorSendCmd(VANTA_NORSPI_CMD_SEND);
}

int VantaRTSL_NorResetEnable(void)
{
    const VANTA_NORSPI_DEV_INFO_s* pDev = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
    return (pDev != NULL) ? NorSendDeviceCmd(pDev->ResetEnable) : -1;
}

int VantaRTSL_NorReset(void)
{
    const VANTA_NORSPI_DEV_INFO_s* pDev = _VantaRTSL_NorSpiCtrl.pNorDevInfo;
    return (pDev != NULL) ? NorSendDeviceCmd(pDev->Reset) : -1;
}

int VantaRTSL_NorWaitInt(void)
{
    VantaCSL_NorWaitInt();
    VantaReg_WriteData(&pVantaNOR_Reg->IrqClear, 0x7fU);
    // The next VantaRTSL_NorSendCmd enables the interrupt it needs again.
    VantaReg_WriteData(&pVantaNOR_Reg->IrqEnable, 0U);
    return 0;
}
