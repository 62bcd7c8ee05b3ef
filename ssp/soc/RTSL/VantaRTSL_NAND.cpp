// NAND controller driver: configuration from the board's device record, timings, block erase
// and multi-page read and program through the flash DMA. Every wait is polled.
#include "VantaRTSL_NAND.h"

#include <string.h>

#include "VantaCSL_FIO.h"
#include "VantaCSL_NAND.h"
#include "VantaCSL_RCT.h"
#include "VantaRTSL_FIO.h"
#include "VantaRTSL_I2S.h"
#include "VantaRTSL_PLL.h"

#define NAND_CTRL_BASE_BITS 0x01600100U          // IrqEnable, CopyConfirm, ReadConfirm, PageAddr3Cycle
#define NAND_CTRL_COLUMN_2_CYCLES 0x02000000U    // ColumnAddr2Cycle
#define NAND_CTRL_ADDR_33_32 0x10000000U         // Addr33_32 := 1
#define NAND_CTRL_SPARE_AUTO_STATUS 0x04000400U  // SpareEnable, WriteWithAutoStatusUpdate
#define NAND_CTRL_WRITE_PROTECT 0x00000200U      // WriteProtectEnable
#define NAND_SYS_CONFIG_CORE_CLK (1U << 20)      // SysConfig PeripheralClkMode: NAND runs on the core clock

// NandConfig rounds these byte sizes up to whole pages of the selected device, so the page counts
// follow the page size while the sizes stay fixed.
#define NAND_BST_BYTES 4096U
#define NAND_SYS_PTBL_BYTES 596U
#define NAND_USER_PTBL_BYTES 2048U

// State shared by the functions below. It starts zeroed, so pNandDevInfo is NULL and TotalNumBlk
// is 0, and erase, read and program refuse every address until VantaRTSL_NandConfig has filled it.
VANTA_RTSL_NAND_CTRL_s _VantaRTSL_NandCtrl = {};

// Rounds up, so that a wait is not shorter than the device asks for: 25 ns at 150 MHz gives (3750
// + 999) / 1000 = 4 cycles. The result is cut to the 8 bits a timing field has.
static UINT32 NandCycles(UINT32 MHz, UINT32 Ns)
{
    return ((MHz * Ns + 999U) / 1000U) & 0xffU;
}

// Byte0 lands in bits 0-7 and Byte3 in bits 24-31, so the argument order at the calls below fixes
// the register layout.
static UINT32 NandTimingWord(UINT32 Byte0, UINT32 Byte1, UINT32 Byte2, UINT32 Byte3)
{
    return (Byte0 & 0xffU) | ((Byte1 & 0xffU) << 8) | ((Byte2 & 0xffU) << 16) | ((Byte3 & 0xffU) << 24);
}

int VantaRTSL_NandSetTiming(const VANTA_NAND_DEV_INFO_s* pDev)
{
    if (pDev == NULL) {
        return -1;
    }
    UINT32 SysConfig = VantaReg_ReadData(&_pVantaRCT_Reg->SysConfig);
    UINT32 Clk = ((SysConfig & NAND_SYS_CONFIG_CORE_CLK) != 0U) ? VantaRTSL_PllGetCoreClk() : VantaRTSL_PllGetAhbClk();
    UINT32 M = Clk / 1000000U;

    UINT32 tRDELAY = (NandCycles(M, pDev->tRP) + NandCycles(M, pDev->tREH)) & 0xffU;
    UINT32 tRHZ = ((M * pDev->tRHZ) / 1000U) & 0xffU;
    VANTA_NAND_TIMING_CTRL_s Timing;
    Timing.Timing0 = NandTimingWord(NandCycles(M, pDev->tDS), NandCycles(M, pDev->tCS), NandCycles(M, pDev->tALS),
                                    NandCycles(M, pDev->tCLS));
    Timing.Timing1 = NandTimingWord(NandCycles(M, pDev->tDH), NandCycles(M, pDev->tCH), NandCycles(M, pDev->tALH),
                                    NandCycles(M, pDev->tCLH));
    Timing.Timing2 = NandTimingWord(NandCycles(M, pDev->tRR), NandCycles(M, pDev->tWB), NandCycles(M, pDev->tWH),
                                    NandCycles(M, pDev->tWP));
    Timing.Timing3 = NandTimingWord(NandCycles(M, pDev->tCEH), NandCycles(M, pDev->tRB), NandCycles(M, pDev->tREH),
                                    NandCycles(M, pDev->tRP));
    Timing.Timing4 =
        NandTimingWord(NandCycles(M, pDev->tIR), NandCycles(M, pDev->tWHR), NandCycles(M, pDev->tCLR), tRDELAY);
    Timing.Timing5 = NandTimingWord(NandCycles(M, pDev->tAR), tRHZ, NandCycles(M, pDev->tWW), 0U);
    VantaCSL_NandSetTiming(&Timing);
    return 0;
}

int VantaRTSL_NandInit(void)
{
    VantaRTSL_FdmaEnable();
    VantaRTSL_FioReset();
    VantaCSL_FioDmaFifoModeEnable();
    VantaCSL_NandSendResetCmd();
    // The reset command has to finish before VantaRTSL_FioInit goes on with the flash interface.
    // That call's result is dropped, so this function returns 0 in every case.
    VantaCSL_NandWaitCmdDone();
    (void)VantaRTSL_FioInit();
    return 0;
}

// NumReadCycle must be 1 to 5, and pDeviceID needs room for that many bytes. A count of 3 writes
// only two bytes and leaves the caller's third as it was.
int VantaRTSL_NandReadID(int NumReadCycle, UINT8* pDeviceID)
{
    if (NumReadCycle < 1 || NumReadCycle > 5 || pDeviceID == NULL) {
        return -1;
    }
    // The controller hands out 2, 4 or 5 bytes (2 for a count of 3); the caller gets no more
    // than it asked for.
    UINT8 Id[5] = {0};
    VantaCSL_NandSendReadIdCmd(static_cast<UINT8>(NumReadCycle));
    VantaCSL_NandWaitCmdDone();
    VantaCSL_NandGetReadIdResponse(static_cast<UINT8>(NumReadCycle), Id);
    memcpy(pDeviceID, Id, (NumReadCycle == 3) ? 2U : static_cast<UINT32>(NumReadCycle));
    return 0;
}

// A board that links VantaUserNandSelectDevice picks the device record by its ID.
static void NandSelectDevice(VANTA_NAND_CONFIG_s* pNandConfig)
{
    if (VantaUserNandSelectDevice == NULL) {
        return;
    }
    UINT8 Id[5] = {0};
    (void)VantaRTSL_NandReadID(5, Id);
    // The first ID byte is the lowest: 0x11, 0x22, 0x33, 0x44 become 0x44332211. The fifth byte
    // read takes no part in the choice.
    UINT32 DeviceID = static_cast<UINT32>(Id[0]) | (static_cast<UINT32>(Id[1]) << 8) |
                      (static_cast<UINT32>(Id[2]) << 16) | (static_cast<UINT32>(Id[3]) << 24);
    const VANTA_NAND_DEV_INFO_s* pSelected = VantaUserNandSelectDevice(DeviceID);
    // With no match the record supplied by the board stays in force, which is why
    // VantaRTSL_NandConfig insists on one beforehand.
    if (pSelected != NULL) {
        pNandConfig->pNandDevInfo = pSelected;
    }
}

int VantaRTSL_NandConfig(VANTA_NAND_CONFIG_s* pNandConfig)
{
    if (pNandConfig == NULL || pNandConfig->pNandDevInfo == NULL || pNandConfig->pUserPartConfig == NULL) {
        return -1;
    }
    NandSelectDevice(pNandConfig);

    VANTA_RTSL_NAND_CTRL_s* pCtrl = &_VantaRTSL_NandCtrl;
    const VANTA_NAND_DEV_INFO_s* pDev = pNandConfig->pNandDevInfo;
    pCtrl->pNandDevInfo = pDev;
    VantaRTSL_FdmaSetPageLayout(pDev->MainByteSize, pDev->SpareByteSize);
    pCtrl->pSysPartConfig = pNandConfig->pSysPartConfig;
    pCtrl->pUserPartConfig = pNandConfig->pUserPartConfig;
    (void)VantaRTSL_NandSetTiming(pDev);

    // The spare area must hold 16 bytes per 512-byte sector for 6-bit BCH, 32 for 8-bit.
    UINT32 Sectors = pDev->MainByteSize / 512U;
    if (pDev->SpareByteSize < 16U * Sectors) {
        pCtrl->BbtVersionOffset = 12;
        pCtrl->BadBlkMarkOffset = 5;
        pCtrl->BbtSignatureOffset = 0;
        return -1;
    }
    UINT32 EccBits;
    pCtrl->BadBlkMarkOffset = 0;
    if (pDev->SpareByteSize < 32U * Sectors) {
        pCtrl->BbtSignatureOffset = 1;
        pCtrl->BbtVersionOffset = 18;
        EccBits = 6;
    } else {
        pCtrl->BbtSignatureOffset = 2;
        pCtrl->BbtVersionOffset = 8;
        EccBits = 8;
        VantaCSL_NandSetSpare2x();
    }

    UINT32 CtrlRegVal =
        NAND_CTRL_BASE_BITS | NAND_CTRL_SPARE_AUTO_STATUS | NAND_CTRL_WRITE_PROTECT | ((pDev->ChipSize & 7U) << 4);
    if (pDev->MainByteSize == 2048U) {
        CtrlRegVal |= NAND_CTRL_COLUMN_2_CYCLES;
    }
    if (pDev->ChipSize > 6U) {
        CtrlRegVal |= NAND_CTRL_ADDR_33_32;
    }
    VantaCSL_NandSetCtrl(CtrlRegVal);
    VantaCSL_NandEnableBCH(EccBits);
    pCtrl->NandCtrlRegVal = CtrlRegVal;
    pCtrl->NumEccBit = EccBits;

    UINT32 Main = pDev->MainByteSize;
    pCtrl->BlkByteSize = static_cast<UINT32>(pDev->BlockPageSize) * Main;
    pCtrl->SysPtblPageCount = static_cast<UINT16>(VantaCeilDivU32(NAND_SYS_PTBL_BYTES, Main));
    pCtrl->UserPtblPageCount = static_cast<UINT16>(VantaCeilDivU32(NAND_USER_PTBL_BYTES, Main));
    pCtrl->TotalNumBlk = static_cast<UINT32>(pDev->TotalPlanes) * pDev->PlaneBlockSize;
    pCtrl->BstPageCount = static_cast<UINT16>(VantaCeilDivU32(NAND_BST_BYTES, Main));
    pCtrl->BbtPageCount = static_cast<UINT8>(VantaCeilDivU32(VantaCeilDivU32(pCtrl->TotalNumBlk, 4U), Main));
    pCtrl->VendorDataPageCount = static_cast<UINT16>(VantaCeilDivU32(pNandConfig->pUserPartConfig[0].ByteCount, Main));
    return 0;
}

// Judges the status word last stored in Status[0]; callers must fetch a fresh response first.
static int NandLastCmdFailed(void)
{
    return (_VantaRTSL_NandCtrl.Status[0].Bits[0].LastCmdFailed != 0U) ? -1 : 0;
}

int VantaRTSL_NandEraseBlock(UINT32 BlkAddr)
{
    // Unconfigured, every block address would be 0: nothing is erased then.
    if (_VantaRTSL_NandCtrl.pNandDevInfo == NULL || BlkAddr >= _VantaRTSL_NandCtrl.TotalNumBlk) {
        return -1;
    }
    VantaCSL_NandSetWriteProtect(0U);
    // The command takes a byte address: with 64 pages of 2048 bytes a block is 0x20000 bytes, so
    // block 3 starts at 0x60000.
    VantaCSL_NandSendBlockEraseCmd(BlkAddr * _VantaRTSL_NandCtrl.BlkByteSize);
    VantaCSL_NandWaitCmdDone();
    VantaCSL_NandGetCmdResponse(reinterpret_cast<UINT8*>(&_VantaRTSL_NandCtrl.Status[0]));
    // Protection returns before the status is judged, so a failed erase leaves the device
    // protected too.
    VantaCSL_NandSetWriteProtect(1U);
    return NandLastCmdFailed();
}

// A run of pages that lies inside the configured device.
static bool NandPagesValid(UINT32 PageAddr, UINT32 NumPage, const UINT8* pMainBuf, const UINT8* pSpareBuf)
{
    const VANTA_NAND_DEV_INFO_s* pDev = _VantaRTSL_NandCtrl.pNandDevInfo;
    if (pDev == NULL || NumPage == 0U || (pMainBuf == NULL && pSpareBuf == NULL)) {
        return false;
    }
    // Computed in 64 bits so that a large PageAddr plus NumPage cannot wrap round to a small
    // number and pass the check.
    UINT64 TotalPages = static_cast<UINT64>(_VantaRTSL_NandCtrl.TotalNumBlk) * pDev->BlockPageSize;
    return static_cast<UINT64>(PageAddr) + NumPage <= TotalPages;
}

// The controller's part of a page read: command pair, control word and ECC.
static void NandReadSetup(void)
{
    VantaCSL_NandClearCmdDone();
    VantaCSL_NandSetReadCmdWords(VANTA_NAND_CMD_BYTE_READ, VANTA_NAND_CMD_BYTE_READ_CONFIRM);
    VantaCSL_NandSetCtrl(_VantaRTSL_NandCtrl.NandCtrlRegVal);
    VantaCSL_NandEnableBCH(_VantaRTSL_NandCtrl.NumEccBit);
}

// The same for a page program, which also lifts the write protection.
static void NandProgramSetup(void)
{
    VantaCSL_NandClearCmdDone();
    VantaCSL_NandSetProgCmdWords(VANTA_NAND_CMD_BYTE_PROGRAM, VANTA_NAND_CMD_BYTE_PROGRAM_CONFIRM);
    VantaCSL_NandSetCtrl(_VantaRTSL_NandCtrl.NandCtrlRegVal);
    VantaCSL_NandEnableBCH(_VantaRTSL_NandCtrl.NumEccBit);
    // Has to follow VantaCSL_NandSetCtrl, whose saved word carries the write-protect bit and would
    // undo this.
    VantaCSL_NandSetWriteProtect(0U);
}

int VantaRTSL_NandReadStart(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!NandPagesValid(PageAddr, NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    NandReadSetup();
    // No status check is handed over here, unlike in VantaRTSL_NandRead;
    // VantaRTSL_NandCheckDeviceStatus supplies the device and ECC result.
    return VantaRTSL_FdmaRead(PageAddr, NumPage, pMainBuf, pSpareBuf);
}

int VantaRTSL_NandProgramStart(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!NandPagesValid(PageAddr, NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    NandProgramSetup();
    // On success the write protection stays lifted for the transfer just started, and restoring it
    // is left to the caller. Only a failed start restores it here.
    if (VantaRTSL_FdmaWrite(PageAddr, NumPage, pMainBuf, pSpareBuf) != 0) {
        VantaCSL_NandSetWriteProtect(1U);
        return -1;
    }
    return 0;
}

// Passed to VantaRTSL_FdmaTransfer as its check function, which is why it takes a page count it
// does not use. The ECC status is consulted only when the device reports no failure.
int VantaRTSL_NandCheckDeviceStatus([[maybe_unused]] UINT32 NumPage)
{
    VantaCSL_NandGetCmdResponse(reinterpret_cast<UINT8*>(&_VantaRTSL_NandCtrl.Status[0]));
    if (NandLastCmdFailed() != 0) {
        return -1;
    }
    return VantaRTSL_FioCheckEccStatus();
}

int VantaRTSL_NandRead(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!NandPagesValid(PageAddr, NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    NandReadSetup();
    return VantaRTSL_FdmaTransfer(VANTA_FDMA_READ, PageAddr, NumPage, pMainBuf, pSpareBuf,
                                  VantaRTSL_NandCheckDeviceStatus);
}

int VantaRTSL_NandProgram(UINT32 PageAddr, UINT32 NumPage, UINT8* pMainBuf, UINT8* pSpareBuf)
{
    if (!NandPagesValid(PageAddr, NumPage, pMainBuf, pSpareBuf)) {
        return -1;
    }
    NandProgramSetup();
    int Rval = VantaRTSL_FdmaTransfer(VANTA_FDMA_WRITE, PageAddr, NumPage, pMainBuf, pSpareBuf,
                                      VantaRTSL_NandCheckDeviceStatus);
    // Restored whether or not the transfer succeeded; Rval keeps the outcome for the caller.
    VantaCSL_NandSetWriteProtect(1U);
    return Rval;
}

int VantaRTSL_NandBytesAreErased(const void* pBytes, UINT32 Size)
{
    const UINT8* p = static_cast<const UINT8*>(pBytes);
    for (UINT32 i = 0; i < Size; i++) {
        if (p[i] != 0xffU) {
            return 0;
        }
    }
    return 1;
}
