// Flash DMA register operations: arming channel 0 for one transfer and waiting for its end.
#include "VantaCSL_DMA.h"

VANTA_FDMA_REG_s* const _pVantaFDMA_Reg = reinterpret_cast<VANTA_FDMA_REG_s*>(VANTA_FDMA_BASE_ADDR);

static UINT32 FdmaBusAddr(const UINT8* pBuf)
{
    return static_cast<UINT32>(VantaPort_PtrToAddr(pBuf));
}

// The main control word goes last: it starts the channel. 8-byte bus words, bursts of 512
// bytes (16 for a transfer that small), the FIFO side at one address.
static void FdmaWriteMainCtrl(UINT32 MainDataSize, UINT32 ToMemory)
{
    VANTA_DMA_CTRL_REG_u Ctrl = {0};
    Ctrl.Bits.ByteCount = MainDataSize;
    Ctrl.Bits.BusDataSize = 3;
    Ctrl.Bits.BusBlockSize = (MainDataSize > 16U) ? 6U : 1U;
    Ctrl.Bits.NoBusAddrInc = 1;
    Ctrl.Bits.ReadMem = (ToMemory != 0U) ? 0U : 1U;
    Ctrl.Bits.WriteMem = (ToMemory != 0U) ? 1U : 0U;
    Ctrl.Bits.DescMode = 0;
    Ctrl.Bits.Enable = 1;
    VantaReg_Write(&_pVantaFDMA_Reg->Chan0Main.Ctrl, Ctrl);
}

void VantaCSL_FdmaReadSetup(UINT32 MainDataSize, UINT8* pMainBuf, UINT32 SpareDataSize, UINT8* pSpareBuf)
{
    VANTA_FDMA_SPARE_CHAN_REG_s* pSpare = &_pVantaFDMA_Reg->Chan0Spare;
    VANTA_FDMA_MAIN_CHAN_REG_s* pMain = &_pVantaFDMA_Reg->Chan0Main;
    VantaReg_WriteData(&pSpare->Status, 0U);
    VantaReg_WriteData(&pSpare->ByteCount, SpareDataSize);
    VantaReg_WriteData(&pSpare->SrcAddr, VANTA_FIO_FIFO_ADDR);
    VantaReg_WriteData(&pSpare->DestAddr, FdmaBusAddr(pSpareBuf));
    VantaReg_WriteData(&pMain->Status, 0U);
    VantaReg_WriteData(&pMain->SrcAddr, VANTA_FIO_FIFO_ADDR);
    VantaReg_WriteData(&pMain->DestAddr, FdmaBusAddr(pMainBuf));
    FdmaWriteMainCtrl(MainDataSize, 1U);
}

void VantaCSL_FdmaWriteSetup(UINT32 MainDataSize, UINT8* pMainBuf, UINT32 SpareDataSize, UINT8* pSpareBuf)
{
    VANTA_FDMA_SPARE_CHAN_REG_s* pSpare = &_pVantaFDMA_Reg->Chan0Spare;
    VANTA_FDMA_MAIN_CHAN_REG_s* pMain = &_pVantaFDMA_Reg->Chan0Main;
    VantaReg_WriteData(&pSpare->Status, 0U);
    VantaReg_WriteData(&pSpare->ByteCount, SpareDataSize);
    VantaReg_WriteData(&pSpare->SrcAddr, FdmaBusAddr(pSpareBuf));
    VantaReg_WriteData(&pSpare->DestAddr, VANTA_FIO_FIFO_ADDR);
    VantaReg_WriteData(&pMain->Status, 0U);
    VantaReg_WriteData(&pMain->SrcAddr, FdmaBusAddr(pMainBuf));
    VantaReg_WriteData(&pMain->DestAddr, VANTA_FIO_FIFO_ADDR);
    FdmaWriteMainCtrl(MainDataSize, 0U);
}

// Polls channel 0's interrupt bit, then clears it.
void VantaCSL_FdmaWaitCompletion(void)
{
    VANTA_DMA_IRQ_STATUS_REG_u Irq;
    do {
        Irq = VantaReg_Read(&_pVantaFDMA_Reg->IrqStatus);
    } while (Irq.Bits.Channel0 == 0U);
    Irq.Bits.Channel0 = 0;
    VantaReg_Write(&_pVantaFDMA_Reg->IrqStatus, Irq);
}
