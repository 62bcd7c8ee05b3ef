// Per-core MMU set-ups. Core 0 cleans or invalidates its caches, builds the tables and
// announces them through the per-core flags; the bootloader's other cores wait on their flag
// and then point their translation registers at the same tables.
#include "VantaRTSL_MMU.h"

#include "VantaPort.h"
#include "VantaRTSL_CPU.h"
#include "VantaRTSL_Cache.h"

volatile UINT32 _VantaMmuInitCtrlFlag[VANTA_MMU_NUM_CORE] = {VANTA_MMU_FLAG_AT_LOAD, VANTA_MMU_FLAG_AT_LOAD,
                                                             VANTA_MMU_FLAG_AT_LOAD, VANTA_MMU_FLAG_AT_LOAD};

namespace {

// Core 0's steps before it announces the tables: caches and TLBs into a known state (dirty
// lines written back when the data cache was on), then the tables.
void PrimaryBuildTables(void)
{
    UINT64 SysCtrl = VantaRTSL_CpuReadSysCtrl();
    VantaPort_CacheOp(VANTA_CACHE_IC_IALLU, 0);
    if ((SysCtrl & VANTA_SCTLR_DCACHE_ENABLE) != 0U) {
        VantaRTSL_CacheFlushEntireDataCache();
    } else {
        VantaRTSL_CacheInvalidateEntireDataCache();
    }
    VantaRTSL_MmuTlbInvalidateAll();
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
    VantaPort_Barrier(VANTA_BARRIER_ISB);
    MMU_InitTranslationTable();
}

}  // namespace

int VantaRTSL_MmuSetupPrimaryProcessorFwprog([[maybe_unused]] int NumCores)
{
    PrimaryBuildTables();
    for (int Core = 0; Core < VANTA_MMU_NUM_CORE; Core++) {
        _VantaMmuInitCtrlFlag[Core] = VANTA_MMU_FLAG_TABLES_BUILT;
    }
    MMU_Enable();
    return 0;
}

int VantaRTSL_MmuSetupPrimaryProcessor(int NumCores)
{
    PrimaryBuildTables();
    _VantaMmuInitCtrlFlag[0] = VANTA_MMU_FLAG_CORE_READY;
    for (int Core = 1; Core < VANTA_MMU_NUM_CORE; Core++) {
        _VantaMmuInitCtrlFlag[Core] = VANTA_MMU_FLAG_TABLES_BUILT;
    }
    // With more cores, wait until every other core of the count has set itself up, so that
    // none of them is still working on its caches when core 0 turns its own on.
    for (int Core = 1; Core < NumCores && Core < VANTA_MMU_NUM_CORE; Core++) {
        while (_VantaMmuInitCtrlFlag[Core] == VANTA_MMU_FLAG_TABLES_BUILT) {
        }
    }
    MMU_Enable();
    return 0;
}

void VantaRTSL_MmuSetupSecondaryProcessor(void)
{
    UINT32 Core = VantaRTSL_CpuGetCoreID();
    UINT64 SysCtrl = VantaRTSL_CpuReadSysCtrl();
    if ((SysCtrl & VANTA_SCTLR_DCACHE_ENABLE) != 0U) {
        VantaRTSL_CacheFlushEntireDataCacheAndSetSysCtrl(SysCtrl & ~static_cast<UINT64>(VANTA_SCTLR_DCACHE_ENABLE));
    }
    while (_VantaMmuInitCtrlFlag[Core] == VANTA_MMU_FLAG_AT_LOAD) {
    }
    // Core 0 may run with its caches on by now: only this core's own L1 is invalidated, since
    // an invalidation of the shared L2 by set and way would discard core 0's dirty lines.
    VantaPort_CacheOp(VANTA_CACHE_IC_IALLU, 0);
    CACHE_DataCacheInvalidateAll(0);
    VantaRTSL_MmuTlbInvalidateAll();
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
    VantaPort_Barrier(VANTA_BARRIER_ISB);
    VantaRTSL_MmuCpuSetup(VantaMmuUserCtrl.HighVectFlag);
    _VantaMmuInitCtrlFlag[Core] = VANTA_MMU_FLAG_CORE_READY;
}
