// Flash I/O and flash DMA driver: one transfer of a run of pages (main and spare together)
// between the NAND device and memory, its completion and the ECC verdict.
#include "VantaRTSL_FIO.h"

#include <string.h>

#include "VantaCSL_DMA.h"
#include "VantaCSL_FIO.h"
#include "VantaCSL_NAND.h"
#include "VantaCSL_RCT.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_PLL.h"

#define FIO_RESET_ALL 13U            // FlashReset | CfReset | FioReset
#define FIO_DMA_MAX_BYTES 0x3fffffU  // the 22-bit byte count of one transfer

// The alignment and the sizes are both multiples of the 64-byte cache line. No other variable
// shares a line with a work buffer, so invalidating one cannot discard unrelated data.
alignas(VANTA_FDMA_BUF_ALIGN) UINT8 FdmaWorkBufMain[VANTA_FDMA_WORK_BUF_MAIN_SIZE];
alignas(VANTA_FDMA_BUF_ALIGN) UINT8 FdmaWorkBufSpare[VANTA_FDMA_WORK_BUF_SPARE_SIZE];

VANTA_RTSL_FIO_CTRL_s _VantaRTSL_FioCtrl = {
    0U, 0U, 0U, 0U, FdmaWorkBufMain, FdmaWorkBufSpare, {0U, NULL, 0U, NULL}, 0U, 0U,
};

VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FioNandCmdIsrCallBack = NULL;
VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FioDmaIsrCallBack = NULL;
VANTA_FIO_ISR_CALLBACK_f _VantaRTSL_FdmaIsrCallBack = NULL;

void VantaRTSL_FioReset(void)
{
    // The same spin count holds the reset active and then lets the blocks settle after release. A
    // clock value below 1000 divides to 0, and both waits are skipped.
    UINT32 Count = VantaRTSL_PllGetCortexClk() / 1000U;
    VantaReg_WriteData(&_pVantaRCT_Reg->FioReset, FIO_RESET_ALL);
    if (Count != 0U) {
        VantaPort_SpinLoop(Count);
    }
    VantaReg_WriteData(&_pVantaRCT_Reg->FioReset, 0U);
    if (Count != 0U) {
        VantaPort_SpinLoop(Count);
    }
}

int VantaRTSL_FioInit(void)
{
    // One configuration serves all three lines, with only the handler swapped between hooks. A
    // line that already has a handler refuses the hook and keeps the old one. The results are
    // dropped, so a repeated call still returns 0.
    VANTA_INT_CONFIG_s IntConfig = {VANTA_INT_HIGH_LEVEL_TRIGGER, VANTA_INT_FIQ, 1U, FIO_NandCmdISR};
    (void)VantaRTSL_GicIsrHook(VANTA_INT_SPI_ID104_FIO_CMD, &IntConfig);
    (void)VantaRTSL_GicIntEnable(VANTA_INT_SPI_ID104_FIO_CMD);
    IntConfig.IsrEntry = FIO_DmaISR;
    (void)VantaRTSL_GicIsrHook(VANTA_INT_SPI_ID105_FIO_DMA, &IntConfig);
    (void)VantaRTSL_GicIntEnable(VANTA_INT_SPI_ID105_FIO_DMA);
    IntConfig.IsrEntry = FDMA_ISR;
    (void)VantaRTSL_GicIsrHook(VANTA_INT_SPI_ID102_FDMA, &IntConfig);
    (void)VantaRTSL_GicIntEnable(VANTA_INT_SPI_ID102_FDMA);
    return 0;
}

void VantaRTSL_FdmaSetPageLayout(UINT32 MainByteSize, UINT32 SpareByteSize)
{
    // FdmaPrepare multiplies these by the page count, so they must be set before the first
    // transfer and again whenever the device's page format changes.
    _VantaRTSL_FioCtrl.MainBytesPerPage = MainByteSize;
    _VantaRTSL_FioCtrl.SpareBytesPerPage = SpareByteSize;
}

static bool FdmaInPlace(const UINT8* pBuf)
{
    // NULL needs its own test because address 0 would pass the alignment check.
    return pBuf != NULL && (reinterpret_cast<UINTPTR>(pBuf) % VANTA_FDMA_BUF_ALIGN) == 0U;
}

static UINT8* FdmaPhys(UINT8* pBuf)
{
    // The DMA engine is given physical addresses, while the cache operations and the copies keep
    // using the virtual pointer.
    return static_cast<UINT8*>(VantaMmuVirtToPhys(pBuf));
}

// Fills in the byte counts and picks the buffers of a transfer; false when it cannot run: no
// pages, no buffer, no page layout, more than one transfer can count, or a bounce through a
// work buffer that it would overrun.
static bool FdmaPrepare(UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    const VANTA_RTSL_FIO_CTRL_s* pFio = &_VantaRTSL_FioCtrl;
    // One missing buffer is accepted, since its area goes through a work buffer. Only a transfer
    // with neither buffer is refused.
    if (NumPage == 0U || (pMainBuf == NULL && pSpareBuf == NULL) || pFio->MainBytesPerPage == 0U) {
        return false;
    }
    // The products are 64-bit so that a huge page count cannot wrap past the limits below:
    // 0x200000 pages of 2048 bytes make 2^32, which would be 0 in 32 bits.
    UINT64 MainBytes = static_cast<UINT64>(NumPage) * pFio->MainBytesPerPage;
    UINT64 SpareBytes = static_cast<UINT64>(NumPage) * pFio->SpareBytesPerPage;
    // The flash I/O engine is started with main and spare added together, so the sum has to fit
    // the counter. Exactly 4 MiB is already one byte too many.
    if (MainBytes + SpareBytes > FIO_DMA_MAX_BYTES) {
        return false;
    }
    bool MainInPlace = FdmaInPlace(pMainBuf);
    bool SpareInPlace = FdmaInPlace(pSpareBuf);
    // A NULL buffer counts as not in place, so even an area the caller does not want limits the
    // run. With 2048 main bytes per page, 64 pages fill the main work buffer exactly and a 65th is
    // refused, unless the caller passes an aligned main buffer.
    if ((!MainInPlace && MainBytes > VANTA_FDMA_WORK_BUF_MAIN_SIZE) ||
        (!SpareInPlace && SpareBytes > VANTA_FDMA_WORK_BUF_SPARE_SIZE)) {
        return false;
    }
    // The shared descriptor is written only after every check has passed, so a refused request
    // leaves the previous one intact. There is a single descriptor, so one transfer must finish
    // before the next is prepared.
    VANTA_RTSL_FDMA_CTRL_s* pXfer = &_VantaRTSL_FioCtrl.FdmaCtrl;
    pXfer->MainByteCount = static_cast<UINT32>(MainBytes);
    pXfer->SpareByteCount = static_cast<UINT32>(SpareBytes);
    pXfer->pMainBuf = MainInPlace ? pMainBuf : _VantaRTSL_FioCtrl.pWorkBufMain;
    pXfer->pSpareBuf = SpareInPlace ? pSpareBuf : _VantaRTSL_FioCtrl.pWorkBufSpare;
    return true;
}

int VantaRTSL_FdmaRead(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!FdmaPrepare(NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    const VANTA_RTSL_FDMA_CTRL_s* pXfer = &_VantaRTSL_FioCtrl.FdmaCtrl;
    // Dirty lines over the destination must be gone before the DMA starts. If one were evicted
    // during the transfer, its old bytes would overwrite data that had just arrived from the
    // flash.
    VantaRTSL_CacheInvalidateDataCacheRange(pXfer->pMainBuf, pXfer->MainByteCount);
    VantaRTSL_CacheInvalidateDataCacheRange(pXfer->pSpareBuf, pXfer->SpareByteCount);
    VantaCSL_FdmaReadSetup(pXfer->MainByteCount, FdmaPhys(pXfer->pMainBuf), pXfer->SpareByteCount,
                           FdmaPhys(pXfer->pSpareBuf));
    // The byte count covers both areas, but the start address counts main bytes only: page 3 with
    // 2048 main bytes per page starts at 6144.
    VantaCSL_FioDmaReadStart(pXfer->MainByteCount + pXfer->SpareByteCount,
                             PageAddr * _VantaRTSL_FioCtrl.MainBytesPerPage);
    return 0;
}

// A missing area is written as erased bytes; an unaligned one goes through its work buffer.
static void FdmaStage(UINT8* pDmaBuf, const UINT8* pCallerBuf, UINT32 ByteCount)
{
    // Programming a 1 bit leaves an erased NAND cell as it is, so 0xff filler does not alter an
    // area the caller left out.
    if (pCallerBuf == NULL) {
        memset(pDmaBuf, 0xff, ByteCount);
    } else if (pCallerBuf != pDmaBuf) {
        memmove(pDmaBuf, pCallerBuf, ByteCount);
    }
}

int VantaRTSL_FdmaWrite(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!FdmaPrepare(NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    const VANTA_RTSL_FDMA_CTRL_s* pXfer = &_VantaRTSL_FioCtrl.FdmaCtrl;
    FdmaStage(pXfer->pMainBuf, pMainBuf, pXfer->MainByteCount);
    FdmaStage(pXfer->pSpareBuf, pSpareBuf, pXfer->SpareByteCount);
    // The staged bytes may still sit in the data cache. Cleaning after staging and before the
    // start puts them in memory, where the DMA reads them.
    VantaRTSL_CacheCleanDataCacheRange(pXfer->pMainBuf, pXfer->MainByteCount);
    VantaRTSL_CacheCleanDataCacheRange(pXfer->pSpareBuf, pXfer->SpareByteCount);
    VantaCSL_FdmaWriteSetup(pXfer->MainByteCount, FdmaPhys(pXfer->pMainBuf), pXfer->SpareByteCount,
                            FdmaPhys(pXfer->pSpareBuf));
    VantaCSL_FioDmaWriteStart(pXfer->MainByteCount + pXfer->SpareByteCount,
                              PageAddr * _VantaRTSL_FioCtrl.MainBytesPerPage);
    return 0;
}

static void FioCaptureDmaStatus(void)
{
    // Both status words are saved before they are cleared, because later checks work from the
    // saved copies. The DMA status is rewritten until it reads back 0, and a status that was
    // already 0 is not written at all.
    _VantaRTSL_FioCtrl.EccStatus = VantaReg_ReadData(&_pVantaFIO_Reg->EccStatus);
    _VantaRTSL_FioCtrl.FioDmaStatus = VantaReg_ReadData(&_pVantaFIO_Reg->FioDmaStatus);
    if (_VantaRTSL_FioCtrl.FioDmaStatus != 0U) {
        do {
            VantaReg_WriteData(&_pVantaFIO_Reg->FioDmaStatus, 0U);
        } while (VantaReg_ReadData(&_pVantaFIO_Reg->FioDmaStatus) != 0U);
    }
    VantaReg_WriteData(&_pVantaFIO_Reg->EccStatus, 0U);
}

static void FdmaCaptureChannelStatus(void)
{
    _VantaRTSL_FioCtrl.FdmaMainStatus = VantaReg_ReadData(&_pVantaFDMA_Reg->Chan0Main.Status);
    _VantaRTSL_FioCtrl.FdmaSpareStatus = VantaReg_ReadData(&_pVantaFDMA_Reg->Chan0Spare.Status);
    VantaReg_WriteData(&_pVantaFDMA_Reg->Chan0Main.Status, 0U);
    VantaReg_WriteData(&_pVantaFDMA_Reg->Chan0Spare.Status, 0U);
}

void VantaRTSL_FdmaWaitCompletion(void)
{
    // The wait comes first so that the captured words belong to the finished transfer. This polled
    // path does the same captures as FIO_DmaISR and FDMA_ISR. It should run once per transfer,
    // since another capture replaces the saved ECC word with whatever the cleared register then
    // holds.
    VantaCSL_FdmaWaitCompletion();
    FioCaptureDmaStatus();
    FdmaCaptureChannelStatus();
}

// Copies one area out of the DMA buffer unless the caller's buffer was used in place.
static void FdmaCopyOut(UINT8* pCallerBuf, const UINT8* pDmaBuf, UINT32 ByteCount)
{
    // Equal pointers mean the DMA wrote straight into the caller's buffer. NULL means the caller
    // did not ask for this area, and its bytes stay in the work buffer.
    if (pCallerBuf != NULL && pCallerBuf != pDmaBuf) {
        memmove(pCallerBuf, pDmaBuf, ByteCount);
    }
}

int VantaRTSL_FdmaTransfer(VANTA_FDMA_DIR_e Dir, UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf,
                           VANTA_FDMA_VERDICT_f pVerdict)
{
    if (Dir == VANTA_FDMA_WRITE) {
        if (VantaRTSL_FdmaWrite(PageAddr, NumPage, pMainBuf, pSpareBuf) != 0) {
            return -1;
        }
        VantaCSL_NandWaitCmdDone();
        VantaRTSL_FdmaWaitCompletion();
        return pVerdict(NumPage);
    }
    if (VantaRTSL_FdmaRead(PageAddr, NumPage, pMainBuf, pSpareBuf) != 0) {
        return -1;
    }
    VantaRTSL_FdmaWaitCompletion();
    VantaCSL_NandWaitCmdDone();
    int Verdict = pVerdict(NumPage);
    if (Verdict != 0) {
        return Verdict;
    }
    const VANTA_RTSL_FDMA_CTRL_s* pXfer = &_VantaRTSL_FioCtrl.FdmaCtrl;
    VantaRTSL_CacheInvalidateDataCacheRange(pXfer->pMainBuf, pXfer->MainByteCount);
    VantaRTSL_CacheInvalidateDataCacheRange(pXfer->pSpareBuf, pXfer->SpareByteCount);
    FdmaCopyOut(pMainBuf, pXfer->pMainBuf, pXfer->MainByteCount);
    FdmaCopyOut(pSpareBuf, pXfer->pSpareBuf, pXfer->SpareByteCount);
    return 0;
}

int VantaRTSL_FioCheckEccStatus(void)
{
    VANTA_FIO_ECC_STATUS_REG_u Ecc;
    // This judges the word saved by the last capture, not the register, which the capture has
    // cleared. It is meaningful only after a completed wait or after FIO_DmaISR has run.
    Ecc.Data = _VantaRTSL_FioCtrl.EccStatus;
    return (Ecc.Bits.ErrorNotCorrectable != 0U) ? -1 : 0;
}

void FIO_NandCmdISR([[maybe_unused]] int IntID)
{
    // The command-done state is cleared before the callback runs, so the callback may issue a new
    // NAND command without its completion being wiped here.
    VantaCSL_NandClearCmdDone();
    if (_VantaRTSL_FioNandCmdIsrCallBack != NULL) {
        _VantaRTSL_FioNandCmdIsrCallBack();
    }
}

void FIO_DmaISR([[maybe_unused]] int IntID)
{
    FioCaptureDmaStatus();
    if (_VantaRTSL_FioDmaIsrCallBack != NULL) {
        _VantaRTSL_FioDmaIsrCallBack();
    }
}

void FDMA_ISR([[maybe_unused]] int IntID)
{
    FdmaCaptureChannelStatus();
    if (_VantaRTSL_FdmaIsrCallBack != NULL) {
        _VantaRTSL_FdmaIsrCallBack();
    }
}
