// The load-range rule and the two load sets it is applied to: the tables' and the programmer's
// image set.
#include "VantaFlashFwProg_LoadRange.h"

#include "VantaFlashFwProg_Image.h"
#include "VantaPort.h"
#include "VantaRTSL_UART.h"
#include "VantaReturnCode.h"

namespace {

const UINT32 kMaxLoadRanges = 8U;

UINT32 CollectRanges(const VANTA_LOAD_SET_s* pSet, VANTA_LOAD_RANGE_s* pOut)
{
    UINT32 n = 0;
    pOut[n++] = {"BOOTLOADER memory", VANTA_LOAD_GROUP_FIXED, VANTA_BLD_MEM_BASE,
                 VANTA_BLD_MEM_END - VANTA_BLD_MEM_BASE};
    pOut[n++] = {"partition tables", VANTA_LOAD_GROUP_FIXED, 0U, VANTA_LOW_WINDOW_SIZE};
    if (pSet->AtfAddr != 0U) {
        pOut[n++] = {"ARM_TRUST_FW", VANTA_LOAD_GROUP_ATF, pSet->AtfAddr, pSet->AtfSize};
    }
    pOut[n++] = {"FW_UPDATER", VANTA_LOAD_GROUP_FW_UPDATER, pSet->FwUpdaterAddr, pSet->FwUpdaterSize};
    const VANTA_PLOAD_PARTITION_s* pRtos = pSet->pRtosRegions;
    if (pRtos != NULL) {
        const UINT32 g = VANTA_LOAD_GROUP_RTOS;
        pOut[n++] = {"SYS_SW read-only region", g, pRtos->RegionRoStart[0], pRtos->RegionRoSize[0]};
        pOut[n++] = {"SYS_SW read-write region", g, pRtos->RegionRwStart[0], pRtos->RegionRwSize[0]};
        pOut[n++] = {"SYS_SW linker stub", g, pRtos->LinkerStubStart, pRtos->LinkerStubSize};
        pOut[n++] = {"SYS_SW DSP buffer", g, pRtos->DspBufStart, pRtos->DspBufSize};
    }
    return n;
}

bool RangesOverlap(const VANTA_LOAD_RANGE_s& a, const VANTA_LOAD_RANGE_s& b)
{
    if (a.Size == 0U || b.Size == 0U) {
        return false;
    }
    UINT64 EndA = static_cast<UINT64>(a.Start) + a.Size;
    UINT64 EndB = static_cast<UINT64>(b.Start) + b.Size;
    return a.Start < EndB && b.Start < EndA;
}

bool NamesImage(const VANTA_PARTITION_ENTRY_s* pEntry)
{
    return pEntry != NULL && pEntry->ActualByteSize != 0U;
}

}  // namespace

extern "C" {

void FlashFwProg_GetTableLoadSet(VANTA_LOAD_SET_s* pSet)
{
    const VANTA_PARTITION_ENTRY_s* pAtf = VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_ARM_TRUST_FW);
    const VANTA_PARTITION_ENTRY_s* pFw = VantaRTSL_NandGetPartEntry(0, VANTA_SYS_PARTITION_FW_UPDATER);
    const VANTA_PARTITION_ENTRY_s* pRtos = VantaRTSL_NandGetPartEntry(1, VANTA_USER_PARTITION_SYS_SOFTWARE);
    *pSet = {};
    if (NamesImage(pAtf)) {
        pSet->AtfAddr = pAtf->RamLoadAddr;
        pSet->AtfSize = pAtf->ActualByteSize;
    }
    if (NamesImage(pFw)) {
        pSet->FwUpdaterAddr = pFw->RamLoadAddr;
        pSet->FwUpdaterSize = pFw->ActualByteSize;
    }
    pSet->pRtosRegions = NamesImage(pRtos) ? &_pVantaRTSL_NandUserPartTable->PloadInfo : NULL;
}

int FlashFwProg_CheckLoadSet(const VANTA_LOAD_SET_s* pSet, VANTA_LOAD_RANGE_s* pFirst, VANTA_LOAD_RANGE_s* pSecond)
{
    VANTA_LOAD_RANGE_s Ranges[kMaxLoadRanges];
    UINT32 n = CollectRanges(pSet, Ranges);
    for (UINT32 i = 0; i < n; i++) {
        for (UINT32 j = i + 1U; j < n; j++) {
            if (Ranges[i].Group != Ranges[j].Group && RangesOverlap(Ranges[i], Ranges[j])) {
                *pFirst = Ranges[i];
                *pSecond = Ranges[j];
                return VANTA_RC_FAILED;
            }
        }
    }
    return 0;
}

int FlashFwProg_CheckImageSet(const UINT32* pSysImageStart, const UINT32* pSysPartLen, const UINT32* pUserPartLen,
                              const VANTA_PLOAD_PARTITION_s* pPayloadRegions)
{
    VANTA_LOAD_SET_s Set;
    FlashFwProg_GetTableLoadSet(&Set);
    if (pSysPartLen[VANTA_SYS_PARTITION_ARM_TRUST_FW] != 0U) {
        const VANTA_IMG_HEADER Header =
            FlashFwProg_ReadImgHeader(VantaAddr<UINT8>(pSysImageStart[VANTA_SYS_PARTITION_ARM_TRUST_FW]));
        Set.AtfAddr = Header.MemAddr;
        Set.AtfSize = Header.ImgLen;
    }
    if (pSysPartLen[VANTA_SYS_PARTITION_FW_UPDATER] != 0U) {
        const VANTA_IMG_HEADER Header =
            FlashFwProg_ReadImgHeader(VantaAddr<UINT8>(pSysImageStart[VANTA_SYS_PARTITION_FW_UPDATER]));
        Set.FwUpdaterAddr = Header.MemAddr;
        Set.FwUpdaterSize = Header.ImgLen;
    }
    if (pUserPartLen[VANTA_USER_PARTITION_SYS_SOFTWARE] != 0U) {
        Set.pRtosRegions = pPayloadRegions;
    }
    VANTA_LOAD_RANGE_s First;
    VANTA_LOAD_RANGE_s Second;
    if (FlashFwProg_CheckLoadSet(&Set, &First, &Second) == 0) {
        return 0;
    }
    VantaRTSL_UartPrintf(
        "\r\nERROR: load range of %s [0x%08x, +0x%x) overlaps %s [0x%08x, +0x%x): image set "
        "refused, nothing is programmed!\r\n",
        First.pName, First.Start, First.Size, Second.pName, Second.Start, Second.Size);
    return VANTA_RC_FAILED;
}

}  // extern "C"
