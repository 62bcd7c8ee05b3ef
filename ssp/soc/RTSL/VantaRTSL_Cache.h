// Data-cache maintenance (whole cache by set and way, address ranges by 64-byte line) and TLB
// invalidation. The cache geometry of the cluster is fixed: L1 data 4 ways x 128 sets, L2 16
// ways x 256 sets, 64-byte lines.
#ifndef VANTA_RTSL_CACHE_H
#define VANTA_RTSL_CACHE_H

#include "VantaType.h"

#define VANTA_CACHE_LINE_SIZE 64U

extern "C" {
// Clean one level by set and way: 1 = L2, any other value = L1.
void CACHE_DataCacheCleanAll(UINT32 Level);
// Invalidate one level by set and way, same level numbering. Invalidating L2 discards the
// dirty lines of every core.
void CACHE_DataCacheInvalidateAll(UINT32 Level);

void VantaRTSL_CacheCleanEntireDataCache(void);       // L1, then L2
void VantaRTSL_CacheInvalidateEntireDataCache(void);  // L2, then L1
void VantaRTSL_CacheFlushEntireDataCache(void);       // clean L1; clean+invalidate L2, then L1
// The flush, then SCTLR of the current level := SysCtrl, with nothing stored to memory between
// the last clean and the register write: a store there would leave a dirty line in a cache
// that SysCtrl may switch off.
void VantaRTSL_CacheFlushEntireDataCacheAndSetSysCtrl(UINT64 SysCtrl);

// The lines holding [pAddr, pAddr + Size), to the point of coherency; Size 0 does nothing.
void VantaRTSL_CacheInvalidateDataCacheRange(void* pAddr, UINT32 Size);
void VantaRTSL_CacheCleanDataCacheRange(const void* pAddr, UINT32 Size);
void VantaRTSL_CacheFlushDataCacheRange(void* pAddr, UINT32 Size);

// All TLB entries of the current level's translation regime; no barrier. Returns 0.
int VantaRTSL_MmuTlbInvalidateAll(void);
}

#endif
