// SD host register operations.
#include "VantaCSL_SD.h"

// Operates the SD host controllers through their memory-mapped registers: card clock, block size,
// bus width, read latency and recovery of a busy line. The setters read, modify and write back, so
// neighbouring fields survive, and they return 0. The command and data line waits share one path
// that polls, resets just that line if it stays busy, then polls again; they return 1 for ready.
VANTA_SD_REG_s* const _pVantaSD_Reg[2] = {
    reinterpret_cast<VANTA_SD_REG_s*>(VANTA_SD0_BASE_ADDR),
    reinterpret_cast<VANTA_SD_REG_s*>(VANTA_SD1_BASE_ADDR),
};

// Counts register reads, not time, so the real limit varies with bus and CPU speed.
static const UINT32 kSdLinePolls = 1000U;

int VantaCSL_SdClockEnable(VANTA_SD_REG_s* pSdReg, UINT32 Enable)
{
    VANTA_SD_MISC_CTRL1_REG_u MiscCtrl1 = VantaReg_Read(&pSdReg->MiscCtrl1);
    if (Enable != 0U) {
        MiscCtrl1.Bits.InternalClkEnable = 1U;
        MiscCtrl1.Bits.SdClockEnable = 1U;
        VantaReg_Write(&pSdReg->MiscCtrl1, MiscCtrl1);
        do {
            MiscCtrl1 = VantaReg_Read(&pSdReg->MiscCtrl1);
        } while (MiscCtrl1.Bits.InternalClkStable == 0U);
    } else {
        MiscCtrl1.Bits.SdClockEnable = 0U;
        VantaReg_Write(&pSdReg->MiscCtrl1, MiscCtrl1);
    }
    return 0;
}

static bool SdLineInUse(VANTA_SD_REG_s* pSdReg, bool DataLine)
{
    VANTA_SD_PRESENT_STATE_REG_u State = VantaReg_Read(&pSdReg->PresentState);
    return (DataLine ? State.Bits.DataLineInUse : State.Bits.CmdLineInUse) != 0U;
}

static bool SdPollLineFree(VANTA_SD_REG_s* pSdReg, bool DataLine)
{
    // Returns at the first free reading, so an idle line costs a single read.
    for (UINT32 i = 0; i < kSdLinePolls; i++) {
        if (!SdLineInUse(pSdReg, DataLine)) {
            return true;
        }
    }
    return false;
}

// Resets only the stuck line; the controller clears the reset bit when it is done.
static void SdResetLine(VANTA_SD_REG_s* pSdReg, bool DataLine)
{
    // Starting from the current value keeps the clock enables and divider as they are during the
    // line reset.
    VANTA_SD_MISC_CTRL1_REG_u MiscCtrl1 = VantaReg_Read(&pSdReg->MiscCtrl1);
    if (DataLine) {
        MiscCtrl1.Bits.SoftResetDataLine = 1U;
    } else {
        MiscCtrl1.Bits.SoftResetCmdLine = 1U;
    }
    VantaReg_Write(&pSdReg->MiscCtrl1, MiscCtrl1);
    do {
        MiscCtrl1 = VantaReg_Read(&pSdReg->MiscCtrl1);
    } while ((DataLine ? MiscCtrl1.Bits.SoftResetDataLine : MiscCtrl1.Bits.SoftResetCmdLine) != 0U);
}

static int SdWaitLineReady(VANTA_SD_REG_s* pSdReg, bool DataLine)
{
    // A line that frees itself in the first round is never reset.
    if (SdPollLineFree(pSdReg, DataLine)) {
        return 1;
    }
    SdResetLine(pSdReg, DataLine);
    return SdPollLineFree(pSdReg, DataLine) ? 1 : 0;
}

int VantaCSL_SdWaitCmdLineReady(VANTA_SD_REG_s* pSdReg)
{
    return SdWaitLineReady(pSdReg, false);
}

int VantaCSL_SdWaitDataLineReady(VANTA_SD_REG_s* pSdReg)
{
    return SdWaitLineReady(pSdReg, true);
}

int VantaCSL_SdSetBlkSize(VANTA_SD_REG_s* pSdReg, UINT16 BlkSize)
{
    VANTA_SD_BLK_CTRL_REG_u BlkCtrl = VantaReg_Read(&pSdReg->BlkCtrl);
    // The size is split over two fields: 512 gives 0x200 and 0, 4096 gives 0 and 1. Bits 13-15 of
    // BlkSize are dropped.
    BlkCtrl.Bits.BlkSize = BlkSize & 0xfffU;
    BlkCtrl.Bits.BlkSizeBit12 = (BlkSize >> 12) & 1U;
    VantaReg_Write(&pSdReg->BlkCtrl, BlkCtrl);
    return 0;
}

int VantaCSL_SdSetHostBusWidth(VANTA_SD_REG_s* pSdReg, int BusWidth)
{
    VANTA_SD_MISC_CTRL0_REG_u MiscCtrl0 = VantaReg_Read(&pSdReg->MiscCtrl0);
    // Both flags are rewritten each time, so going from 8 lines to 4 clears DataBitMode and the
    // two are never set together.
    MiscCtrl0.Bits.DataWidth = (BusWidth == 4) ? 1U : 0U;
    MiscCtrl0.Bits.DataBitMode = (BusWidth == 8) ? 1U : 0U;
    VantaReg_Write(&pSdReg->MiscCtrl0, MiscCtrl0);
    return 0;
}

int VantaCSL_SDSetRdLatencyCtrl(VANTA_SD_REG_s* pSdReg, UINT32 Value)
{
    UINT32 Latency = Value & 0xfU;
    UINT32 Word = VantaReg_ReadData(&pSdReg->RdLatencyCtrl);
    // Multiplying by 0x1111 copies the nibble into four places: 3 becomes 0x3333. The largest, 15,
    // gives 0xffff, so nothing carries into the preserved upper half.
    Word = (Word & 0xffff0000U) | (Latency * 0x1111U);
    VantaReg_WriteData(&pSdReg->RdLatencyCtrl, Word);
    return 0;
}
