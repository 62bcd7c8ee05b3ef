// Cache and TLB maintenance as loops over single CPU-port operations.
#include "VantaRTSL_Cache.h"

#include "VantaPort.h"
#include "VantaRTSL_CPU.h"

namespace {

struct CacheGeometry {
    UINT32 NumWays;
    UINT32 NumSets;
    UINT32 WayShift;    // position of the way in the set/way operand
    UINT32 LevelField;  // (level - 1) << 1
};

constexpr CacheGeometry kL1Data = {4, 128, 30, 0};
constexpr CacheGeometry kL2 = {16, 256, 28, 2};
constexpr UINT32 kSetShift = 6;  // log2 of the 64-byte line

const CacheGeometry& CacheLevel(UINT32 Level)
{
    return (Level == 1U) ? kL2 : kL1Data;
}

// One set/way operation on every way and, within each way, every set of a level; then DSB.
void CacheSetWayAll(VANTA_CACHE_OP_e Op, const CacheGeometry& Cache)
{
    for (UINT32 Way = 0; Way < Cache.NumWays; Way++) {
        for (UINT32 Set = 0; Set < Cache.NumSets; Set++) {
            VantaPort_CacheOp(Op, (static_cast<UINT64>(Way) << Cache.WayShift) | (Set << kSetShift) | Cache.LevelField);
        }
    }
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
}

// One operation per line holding [pAddr, pAddr + Size); then DSB. Nothing at all for Size 0.
void CacheRangeOp(VANTA_CACHE_OP_e Op, const volatile void* pAddr, UINT32 Size)
{
    if (Size == 0U) {
        return;
    }
    UINTPTR Start = VantaPort_PtrToAddr(pAddr);
    UINTPTR Last = Start + Size - 1U;
    for (UINTPTR Line = Start & ~static_cast<UINTPTR>(VANTA_CACHE_LINE_SIZE - 1U); Line <= Last;
         Line += VANTA_CACHE_LINE_SIZE) {
        VantaPort_CacheOp(Op, Line);
    }
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
}

}  // namespace

void CACHE_DataCacheCleanAll(UINT32 Level)
{
    CacheSetWayAll(VANTA_CACHE_DC_CSW, CacheLevel(Level));
}

void CACHE_DataCacheInvalidateAll(UINT32 Level)
{
    CacheSetWayAll(VANTA_CACHE_DC_ISW, CacheLevel(Level));
}

void VantaRTSL_CacheCleanEntireDataCache(void)
{
    CACHE_DataCacheCleanAll(0);
    CACHE_DataCacheCleanAll(1);
}

void VantaRTSL_CacheInvalidateEntireDataCache(void)
{
    CACHE_DataCacheInvalidateAll(1);
    CACHE_DataCacheInvalidateAll(0);
}

void VantaRTSL_CacheFlushEntireDataCache(void)
{
    CACHE_DataCacheCleanAll(0);
    CacheSetWayAll(VANTA_CACHE_DC_CISW, kL2);
    CacheSetWayAll(VANTA_CACHE_DC_CISW, kL1Data);
}

void VantaRTSL_CacheFlushEntireDataCacheAndSetSysCtrl(UINT64 SysCtrl)
{
    // The level is read before the flush; the write itself is one instruction on the chip.
    UINT32 El = VantaRTSL_CpuGetExceptionLevel();
    VantaRTSL_CacheFlushEntireDataCache();
    VantaRTSL_CpuWriteSysCtrlAt(El, SysCtrl);
}

void VantaRTSL_CacheInvalidateDataCacheRange(void* pAddr, UINT32 Size)
{
    CacheRangeOp(VANTA_CACHE_DC_IVAC, pAddr, Size);
}

void VantaRTSL_CacheCleanDataCacheRange(const void* pAddr, UINT32 Size)
{
    CacheRangeOp(VANTA_CACHE_DC_CVAC, pAddr, Size);
}

void VantaRTSL_CacheFlushDataCacheRange(void* pAddr, UINT32 Size)
{
    CacheRangeOp(VANTA_CACHE_DC_CIVAC, pAddr, Size);
}

int VantaRTSL_MmuTlbInvalidateAll(void)
{
    switch (VantaRTSL_CpuGetExceptionLevel()) {
    case 3: VantaPort_CacheOp(VANTA_CACHE_TLBI_ALLE3, 0); break;
    case 2: VantaPort_CacheOp(VANTA_CACHE_TLBI_ALLE2, 0); break;
    case 1: VantaPort_CacheOp(VANTA_CACHE_TLBI_VMALLE1, 0); break;  // ALLE1 is EL2's
    default: break;
    }
    return 0;
}
