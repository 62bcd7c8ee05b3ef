// What the shell shows: image lines, the partition table listing, the bad block lists and the
// memory map. Names are printed with a bound, as a table from flash may lack their NUL.
#include "BldShell.h"

#include "BldPartTables.h"
#include "VantaRTSL_MMU.h"
#include "VantaRTSL_NAND_BBM.h"
#include "VantaRTSL_UART.h"

namespace {

// Prints the bootloader's view of its partitions, bad blocks and address map on the console
// without changing any of them. The listings read the DRAM partition tables and check a table's
// CRC before printing from it, with the system table first because the user table's line also
// quotes a field from it. Image lines work on one entry handed in by the caller and do no CRC
// check of the table. Block and address ranges are printed with inclusive ends, so each end is
// start plus size minus one.
const char* Name(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    return reinterpret_cast<const char*>(pEntry->PartitionName);
}

void ShowEntries(const VANTA_PARTITION_ENTRY_s* pEntries, UINT32 Count)
{
    for (UINT32 i = 0; i < Count; i++) {
        const VANTA_PARTITION_ENTRY_s* pEntry = &pEntries[i];
        // Unused entries are skipped, which also keeps the last block number meaningful: start 20
        // with 4 blocks prints 20 to 23, but with 0 blocks it would print 19 as the end.
        if (pEntry->BlkCount == 0U) {
            continue;
        }
        // The format pads the name to 16 columns and stops after 32 characters, so a name without
        // a NUL cannot run on through the table.
        VantaRTSL_UartPrintf("%-16.32s: attribute: 0x%08x, mem_addr: 0x%08x, ", Name(pEntry), pEntry->Attribute.Data,
                             pEntry->RamLoadAddr);
        VantaRTSL_UartPrintf("blk_addr: from %4u to %4u\r\n", pEntry->StartBlkAddr,
                             pEntry->StartBlkAddr + pEntry->BlkCount - 1U);
    }
}

// Each array passed in must hold at least six words, as the count is fixed here.
void ShowWords(const char* pField, const UINT32* pWords)
{
    for (int i = 0; i < 6; i++) {
        VantaRTSL_UartPrintf("PloadInfo->%s[%d] = %u\r\n", pField, i, pWords[i]);
    }
}

void ShowPloadInfo(const VANTA_PLOAD_PARTITION_s* pPload)
{
    VantaRTSL_UartPrintf("============ Pload Info ============\r\n");
    ShowWords("RegionRoStart", pPload->RegionRoStart);
    ShowWords("RegionRwStart", pPload->RegionRwStart);
    ShowWords("RegionRoSize", pPload->RegionRoSize);
    ShowWords("RegionRwSize", pPload->RegionRwSize);
    VantaRTSL_UartPrintf("PloadInfo->LinkerStubStart = %u\r\n", pPload->LinkerStubStart);
    VantaRTSL_UartPrintf("PloadInfo->LinkerStubSize = %u\r\n", pPload->LinkerStubSize);
    VantaRTSL_UartPrintf("pPloadInfo->DspBufStart = %u\r\n", pPload->DspBufStart);
    VantaRTSL_UartPrintf("pPloadInfo->DspBufSize = %u\r\n", pPload->DspBufSize);
    VantaRTSL_UartPrintf("pPloadInfo->ExceptionHdlStart = %u\r\n", pPload->ExceptionHdlStart);
    VantaRTSL_UartPrintf("pPloadInfo->ExceptionHdlSize = %u\r\n", pPload->ExceptionHdlSize);
}

void ShowMarkedBlocks(UINT32 Mark)
{
    int Blk = VantaRTSL_NandFindMarkBlkForward(0, Mark);
    while (Blk >= 0) {
        VantaRTSL_UartPrintf("Block %u. ", static_cast<UINT32>(Blk));
        // The search resumes one block past the hit, so that it moves on instead of finding the
        // same block again. A negative result ends the list.
        Blk = VantaRTSL_NandFindMarkBlkForward(static_cast<UINT32>(Blk) + 1U, Mark);
    }
}

}  // namespace

int BldShowImgInfo(const VANTA_PARTITION_ENTRY_s* entry)
{
    // A CRC of 0 or 0xFFFFFFFF stands for no image; the second is what a table filled with 0xFF
    // holds. An image whose real CRC had one of these values would be left out too.
    if (entry == NULL || entry->ImageCRC32 == 0U || entry->ImageCRC32 == 0xFFFFFFFFU) {
        return -1;
    }
    VantaRTSL_UartPrintf("%-16.32s: crc32: 0x%08x, ", Name(entry), entry->ImageCRC32);
    VantaRTSL_UartPrintf("mem_addr: 0x%08x, img_size: %9u\r\n", entry->RamLoadAddr, entry->ActualByteSize);
    return 0;
}

void BldShowPtb(void)
{
    if (BldIsSysPtbValid() == 0) {
        return;
    }
    const VANTA_SYS_PARTITION_TABLE_s* pSys = BldGetSysPtb();
    VantaRTSL_UartPrintf("sys_ptb: blk_addr: 0, ver: %u, blk_size: %u\r\n", pSys->Version, pSys->BlkByteSize);
    ShowEntries(pSys->Entry, VANTA_NUM_SYS_PARTITION);
    // The system part is already printed by now and stays on the screen when the user table is
    // damaged.
    if (BldIsUserPtbValid() == 0) {
        return;
    }
    const VANTA_USER_PARTITION_TABLE_s* pUser = BldGetUserPtb();
    VantaRTSL_UartPrintf("user_ptb: blk_addr: %u, ver: %u, magic: 0x%08x, bldMagicCode: 0x%08x\r\n",
                         pSys->BlkAddrUserPTB, pUser->Version, pUser->PtbMagic, pUser->BldMagicCode);
    ShowEntries(pUser->Entry, VANTA_NUM_USER_PARTITION);
    ShowPloadInfo(&pUser->PloadInfo);
}

void BldShowBadBlocks(void)
{
    VantaRTSL_UartPrintf("\r\nFactory Bad Block:");
    ShowMarkedBlocks(VANTA_NAND_BLK_FACTORY_BAD);
    VantaRTSL_UartPrintf("\r\nRuntime Bad Block:");
    ShowMarkedBlocks(VANTA_NAND_BLK_RUNTIME_BAD);
}

void BldShowMemMap(void)
{
    // The four bus ranges are literals and not read from the MMU's device map, so a change to that
    // map has to be repeated here.
    VantaRTSL_UartPrintf("# APB   [0x%08x - 0x%08x]\r\n", 0xe8000000U, 0xe81fffffU);
    VantaRTSL_UartPrintf("# AHB   [0x%08x - 0x%08x]\r\n", 0xe0000000U, 0xe03fffffU);
    VantaRTSL_UartPrintf("# AXI   [0x%08x - 0x%08x]\r\n", 0xf0000000U, 0xf01fffffU);
    VantaRTSL_UartPrintf("# DRAMC [0x%08x - 0x%08x]\r\n", 0xdffe0000U, 0xdffeffffU);
    for (int i = 0; i < VantaMmuUserCtrl.MemMapNumRegion; i++) {
        const VANTA_MMU_MAP_INFO_s* pRegion = &VantaMmuUserCtrl.pMemMapInfo[i];
        // The address is cut to 32 bits to suit the format. A region at 0x10000000 of size 0x1000
        // is shown as ending at 0x10000fff.
        UINT32 Start = static_cast<UINT32>(reinterpret_cast<UINTPTR>(pRegion->pVirtAddr));
        VantaRTSL_UartPrintf("# MEM_%d [0x%08x - 0x%08x]\r\n", i, Start, Start + pRegion->Size - 1U);
    }
}
