// Flash I/O register operations: FIFO mode and the start of the DMA front end.
#include "VantaCSL_FIO.h"

VANTA_FIO_REG_s* const _pVantaFIO_Reg = reinterpret_cast<VANTA_FIO_REG_s*>(VANTA_FIO_BASE_ADDR);

void VantaCSL_FioDmaFifoModeEnable(void)
{
    VANTA_FIO_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaFIO_Reg->Ctrl);
    Ctrl.Bits.RandomReadMode = 0;
    VantaReg_Write(&_pVantaFIO_Reg->Ctrl, Ctrl);
}

// Bus bursts of 512 bytes, or of 16 bytes for a transfer that small.
static void FioDmaStart(UINT32 DataSize, UINT32 NandAddr, UINT32 BusDataSize, UINT32 ReadMem)
{
    VANTA_FIO_DMA_CTRL_REG_u DmaCtrl = {0};
    VantaReg_WriteData(&_pVantaFIO_Reg->FioDmaStatus, 0U);
    VantaReg_WriteData(&_pVantaFIO_Reg->FioDmaAddr, NandAddr);
    DmaCtrl.Bits.ByteCount = DataSize;
    DmaCtrl.Bits.BusDataSize = BusDataSize;
    DmaCtrl.Bits.BusBlockSize = (DataSize > 16U) ? 6U : 1U;
    DmaCtrl.Bits.MemTarget = 0;
    DmaCtrl.Bits.ReadMem = ReadMem;
    DmaCtrl.Bits.DmaEnable = 1;
    VantaReg_Write(&_pVantaFIO_Reg->FioDmaCtrl, DmaCtrl);
}

void VantaCSL_FioDmaReadStart(UINT32 DataSize, UINT32 NandAddr)
{
    FioDmaStart(DataSize, NandAddr, 2U, 0U);  // 4-byte bus words, from the flash
}

void VantaCSL_FioDmaWriteStart(UINT32 DataSize, UINT32 NandAddr)
{
    FioDmaStart(DataSize, NandAddr, 3U, 1U);  // 8-byte bus words, towards the flash
}
