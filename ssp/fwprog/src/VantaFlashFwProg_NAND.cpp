// The programmer's partition programming: the RTSL programming step with the programmer's
// writer and deferred block 0 write, the device tree beside the kernel and the RTOS's load
// regions, and the flush of the system table.
#include "VantaFlashFwProg_NAND.h"

#include <string.h>

#include "VantaFlashFwProg_Image.h"
#include "VantaFlashFwProg_Payload.h"
#include "VantaFwLoader_RegionInfo.h"
#include "VantaPort.h"
#include "VantaRTSL_FIO.h"
#include "VantaRTSL_NAND.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_NAND_Partition.h"
#include "VantaRTSL_NAND_Write.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"
#include "VantaUtility.h"

namespace {

// Page buffers of the block writer: the read-back of one page, and the source of fill pages
// (a partial last page is copied in zero-padded).
alignas(64) UINT8 FlashProgChkBuf[VANTA_FWPROG_PAGE_BUF_SIZE];
alignas(64) UINT8 FlashProgZeroBuf[VANTA_FWPROG_PAGE_BUF_SIZE];

// The image writes below all share this writer and its two buffers, so one write must finish
// before the next begins.
const VANTA_NAND_WRITER_s FlashProgWriter = {FlashProgChkBuf, FlashProgZeroBuf, VantaRTSL_NandShowPercent, 1U};

// Only the body goes to flash; the header stays behind, and the programming functions copy the
// fields they need into the table entry.
UINT8* Body(UINT8* pImage)
{
    return pImage + VANTA_IMG_HEADER_SIZE;
}

// A system image once written is named in the DRAM table only: the next write of block 0 (the
// next image's retirement, or the flush before the user partitions and at the end of the run)
// carries it, so that each image costs one erase of block 0 instead of two. Until then the
// table on flash names no image for that partition, as during its write.
int FlushSysTable()
{
    UINT8* pPage = _VantaRTSL_FioCtrl.pWorkBufMain;
    const VANTA_SYS_PARTITION_TABLE_s* pDram = _pVantaRTSL_NandSysPartTable;
    if (VantaRTSL_NandRead(_VantaRTSL_NandCtrl.BstPageCount, 1, pPage, NULL) == 0 &&
        memcmp(pPage, pDram, sizeof(*pDram)) == 0) {
        return 0;  // flash holds the DRAM table already
    }
    return VantaRTSL_NandWriteSysPartitionTable(NULL);
}

// The programmer's partition programming: its writer, the configuration's attribute, and
// block 0 written by the flush (FlushSysTable) rather than once per system image.
VANTA_NAND_PROGRAM_s Programming(int (*pBeforeNaming)(VANTA_PARTITION_ENTRY_s*, int, void*), void* pArg)
{
    return VANTA_NAND_PROGRAM_s{&FlashProgWriter, 0U, 1U, pBeforeNaming, pArg};
}

VANTA_NAND_IMAGE_s ImageOf(UINT8* pImage)
{
    const VANTA_IMG_HEADER Header = FlashFwProg_ReadImgHeader(pImage);
    return VANTA_NAND_IMAGE_s{Body(pImage), Header.ImgLen, Header.MemAddr, Header.Crc32, Header.Flag};
}

// The block that holds the last byte of a partition's data, as the block writer placed it in
// the first good blocks of its span; -1 when the span has fewer good blocks.
int LastDataBlock(UINT32 StartBlk, UINT32 NumBlks, UINT32 DataSize)
{
    UINT32 DataBlks = VantaRTSL_NandBlkCountOf(DataSize);
    if (DataBlks == 0U) {
        DataBlks = 1U;  // an empty image still takes one page
    }
    return VantaRTSL_NandSpanDataBlock(StartBlk, NumBlks, DataBlks - 1U);
}

// The device tree's check: 0 when the payload has a device tree whose header passes the
// image checks and whose body the kernel can boot with; else a negative code.
int CheckDeviceTree()
{
    // A payload span shorter than a header is refused here, before the validation reads that
    // header and before the subtraction below can wrap.
    if (begin_dtb_image == 0U || end_dtb_image < begin_dtb_image + VANTA_IMG_HEADER_SIZE) {
        return VANTA_RC_TOO_LONG;
    }
    return FlashFwProg_ValidateDeviceTree(VantaAddr<UINT8>(begin_dtb_image), end_dtb_image - begin_dtb_image);
}

// The device tree's record in the kernel entry's ProgramStatus word: the CRC-32 of its whole
// block as the block writer leaves it (the tree, then zero bytes to the block's end), so that
// a tree torn by a cut is told from a whole one without the payload at hand.
UINT32 DeviceTreeBlockCrc(const UINT8* pBody, UINT32 Len)
{
    UINT32 Crc = VantaUtility_Crc32Add(pBody, Len, 0xFFFFFFFFU);
    for (UINT32 Left = _VantaRTSL_NandCtrl.BlkByteSize - Len; Left > 0U;) {
        UINT32 n = (Left < sizeof(FlashProgZeroBuf)) ? Left : static_cast<UINT32>(sizeof(FlashProgZeroBuf));
        Crc = VantaUtility_Crc32Add(FlashProgZeroBuf, n, Crc);
        Left -= n;
    }
    return Crc ^ 0xFFFFFFFFU;
}

// The device tree goes into the last block of the kernel partition, which must not hold
// kernel data. *pTreeCrc receives its record when it is written. RecordFirst: the entry names
// its kernel already, so the tree's record goes to flash before the tree (a cut in the tree's
// pages then leaves a record that the torn tree does not match).
int ProgramDeviceTree(VANTA_PARTITION_ENTRY_s* pEntry, UINT32 KernelLen, bool KernelWritten, bool RecordFirst,
                      UINT32* pTreeCrc)
{
    UINT32 LastBlk = pEntry->StartBlkAddr + pEntry->BlkCount - 1U;
    UINT32 Need = VantaRTSL_NandBlkCountOf(KernelLen) + 1U;
    bool NoRoom = (pEntry->BlkCount < Need);
    if (!NoRoom && KernelWritten) {
        int LastData = LastDataBlock(pEntry->StartBlkAddr, pEntry->BlkCount, KernelLen);
        NoRoom = (LastData < 0) || (static_cast<UINT32>(LastData) >= LastBlk);
    }
    if (NoRoom) {
        VantaRTSL_UartPrintf("Please reserve 1 block for Linux DTB! %s\r\n\r\n", pEntry->PartitionName);
        return VANTA_RC_TOO_LONG;
    }
    int DtbRc = CheckDeviceTree();
    if (DtbRc != 0) {
        VantaRTSL_UartPrintf("\r\nDTB is not found in firmware!\r\nLinux can't be booted!\r\n\r\n");
        return DtbRc;
    }
    UINT8* pDtb = VantaAddr<UINT8>(begin_dtb_image);
    UINT32 DtbLen = FlashFwProg_ReadImgHeader(pDtb).ImgLen;
    if (DtbLen <= _VantaRTSL_NandCtrl.BlkByteSize) {
        *pTreeCrc = DeviceTreeBlockCrc(Body(pDtb), DtbLen);
    }
    if (RecordFirst && pEntry->ProgramStatus != *pTreeCrc) {
        pEntry->ProgramStatus = *pTreeCrc;
        int WriteRc = VantaRTSL_NandWriteUserPartitionTable(NULL);
        if (WriteRc != 0) {
            return VantaRTSL_NandAfterTableWrite(0, WriteRc);
        }
    }
    VantaRTSL_UartPrintf("\r\nDTB found in firmware!\r\n");
    VantaRTSL_UartPrintf("\rProgram DTB to the last block .\r\n");
    return VantaFlashFwProg_NandProgram(Body(pDtb), DtbLen, LastBlk, 1);
}

// What the kernel and the RTOS add before their entry names the image: the kernel's device
// tree is written first, so no table names a kernel whose tree a cut may have torn, and its
// record goes into the entry; the RTOS's entry carries the load regions.
int BeforeNamingUser(VANTA_PARTITION_ENTRY_s* pNamed, int ImageRc, void* pArg)
{
    UINT32 PartID = *static_cast<const UINT32*>(pArg);
    if (PartID == VANTA_USER_PARTITION_SYS_SOFTWARE && ImageRc >= 0) {
        VantaFlashFwProg_SetPloadInfo();
    }
    if (PartID != VANTA_USER_PARTITION_LINUX_KERNEL) {
        return 0;
    }
    UINT32 TreeCrc = 0xFFFFFFFFU;
    int DtbRc = ProgramDeviceTree(pNamed, pNamed->ActualByteSize, ImageRc >= 0, false, &TreeCrc);
    pNamed->ProgramStatus = (DtbRc == 0) ? TreeCrc : 0xFFFFFFFFU;
    return DtbRc;
}

}  // namespace

extern "C" {

int VantaFlashFwProg_NandProgram(UINT8* pRaw, UINT32 RawSize, UINT32 StartBlk, UINT32 NumBlks)
{
    return VantaRTSL_NandWriteBlocks(pRaw, RawSize, StartBlk, NumBlks, &FlashProgWriter);
}

int VantaFwProg_ProgramSysPartition(int PartID, UINT8* pImage, [[maybe_unused]] UINT32 Len)
{
    if (PartID < 0 || PartID >= VANTA_NUM_SYS_PARTITION) {
        return VANTA_RC_FAILED;
    }
    const VANTA_NAND_IMAGE_s Image = ImageOf(pImage);
    const VANTA_PARTITION_ENTRY_s* pEntry = &_pVantaRTSL_NandSysPartTable->Entry[PartID];
    bool Updater = (PartID == VANTA_SYS_PARTITION_FW_UPDATER);
    // The updater's console line has its own spacing.
    VantaRTSL_UartPrintf(Updater ? "\r Program image to NAND flash ...\r\n" : "\rProgram image to NAND flash ...\r\n");
    int Rc = FlashFwProg_CheckImgLen(Image.Len, _VantaRTSL_NandCtrl.pSysPartConfig[PartID].ByteCount,
                                     reinterpret_cast<const char*>(pEntry->PartitionName), 1);
    if (Rc != 0) {
        return Rc;
    }
    const VANTA_NAND_PROGRAM_s Program = Programming(NULL, NULL);
    Rc = VantaRTSL_NandProgramPartition(0, static_cast<UINT32>(PartID), 0U, &Image, &Program).ImageRc;
    if (Updater && Rc >= 0) {
        VantaRTSL_UartPrintf("fw_update len is:%u\n\r\n", Image.Len);
    }
    return Rc;
}

int VantaFwProg_ProgramUserPartition(int PartID, UINT8* pImage, [[maybe_unused]] UINT32 Len)
{
    if (PartID < 1 || PartID >= VANTA_NUM_USER_PARTITION) {
        return VANTA_RC_FAILED;
    }
    const VANTA_NAND_IMAGE_s Image = ImageOf(pImage);
    const VANTA_PARTITION_ENTRY_s* pEntry = &_pVantaRTSL_NandUserPartTable->Entry[PartID];
    UINT32 Id = static_cast<UINT32>(PartID);

    // The user table's spans follow the system partitions: block 0 names them first.
    int FlushRc = FlushSysTable();
    if (FlushRc != 0) {
        return VantaRTSL_NandAfterTableWrite(0, FlushRc);
    }
    UINT32 Cursor = 0;
    if (VantaRTSL_NandUserPartitionCursor(static_cast<UINT32>(PartID), &Cursor) != 0) {
        return VANTA_RC_FAILED;
    }
    VantaRTSL_UartPrintf("\rProgram image to NAND flash ...\r\n");
    // A user partition's length line has no leading carriage return.
    int Rc = FlashFwProg_CheckImgLen(Image.Len, _VantaRTSL_NandCtrl.pUserPartConfig[PartID].ByteCount,
                                     reinterpret_cast<const char*>(pEntry->PartitionName), 0);
    if (Rc != 0) {
        return Rc;
    }
    const VANTA_NAND_PROGRAM_s Program = Programming(BeforeNamingUser, &Id);
    VANTA_NAND_PROGRAM_RESULT_s Result =
        VantaRTSL_NandProgramPartition(1, static_cast<UINT32>(PartID), Cursor, &Image, &Program);
    Rc = VantaRTSL_NandAfterTableWrite(Result.ImageRc, Result.TableRc);
    if (Result.Placed == 0U) {
        return Rc;
    }
    if (PartID == VANTA_USER_PARTITION_SYS_SOFTWARE || PartID == VANTA_USER_PARTITION_LINUX_KERNEL) {
        VantaRTSL_NandErasePartition(1, VANTA_USER_PARTITION_LINUX_HIBERNATION_IMG);
    }
    return (Rc < 0) ? Rc : Result.HookRc;
}

int VantaFwProg_FinishSysTable(void)
{
    return FlushSysTable();
}

int VantaFwProg_ProgramDeviceTreeOnly(void)
{
    VANTA_PARTITION_ENTRY_s* pEntry = &_pVantaRTSL_NandUserPartTable->Entry[VANTA_USER_PARTITION_LINUX_KERNEL];
    const VANTA_PARTITION_CONFIG_s* pConfig = &_VantaRTSL_NandCtrl.pUserPartConfig[VANTA_USER_PARTITION_LINUX_KERNEL];
    UINT64 End = static_cast<UINT64>(pEntry->StartBlkAddr) + pEntry->BlkCount;
    if (pEntry->BlkCount == 0U || pEntry->StartBlkAddr == 0U || End > _VantaRTSL_NandCtrl.TotalNumBlk) {
        VantaRTSL_UartPrintf("\r\nDTB without kernel image: the table has no %s partition to hold it!\r\n\r\n",
                             pConfig->pPartitionName);
        return VANTA_RC_TOO_LONG;
    }
    bool NamesKernel = pEntry->ActualByteSize != 0U;
    UINT32 TreeCrc = 0xFFFFFFFFU;
    return ProgramDeviceTree(pEntry, pEntry->ActualByteSize, NamesKernel, NamesKernel, &TreeCrc);
}

void VantaFlashFwProg_SetPloadInfo(void)
{
    VantaFlashFwProg_FillPloadInfo(&_pVantaRTSL_NandUserPartTable->PloadInfo);
}

void VantaFlashFwProg_FillPloadInfo(VANTA_PLOAD_PARTITION_s* pInfo)
{
    const UINT32* const RoBase[6] = {&Region0RoBase, &Region1RoBase, &Region2RoBase,
                                     &Region3RoBase, &Region4RoBase, &Region5RoBase};
    const UINT32* const RoLength[6] = {&Region0RoLength, &Region1RoLength, &Region2RoLength,
                                       &Region3RoLength, &Region4RoLength, &Region5RoLength};
    const UINT32* const RwBase[6] = {&Region0RwBase, &Region1RwBase, &Region2RwBase,
                                     &Region3RwBase, &Region4RwBase, &Region5RwBase};
    const UINT32* const RwLength[6] = {&Region0RwLength, &Region1RwLength, &Region2RwLength,
                                       &Region3RwLength, &Region4RwLength, &Region5RwLength};
    for (UINT32 i = 0; i < 6U; i++) {
        pInfo->RegionRoStart[i] = *RoBase[i];
        pInfo->RegionRoSize[i] = *RoLength[i];
        pInfo->RegionRwStart[i] = *RwBase[i];
        pInfo->RegionRwSize[i] = *RwLength[i];
    }
    pInfo->LinkerStubStart = LinkerStubBase;
    pInfo->LinkerStubSize = LinkerStubLength;
    pInfo->DspBufStart = DspBufBase;
    pInfo->DspBufSize = DspBufLength;
    pInfo->ExceptionHdlStart = 0;
    pInfo->ExceptionHdlSize = 0;
}

}  // extern "C"
