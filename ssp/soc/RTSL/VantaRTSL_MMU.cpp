// Stage-1 translation tables (VMSAv8-64, 4 KiB granule, 32-bit virtual addresses) built from
// map records, and the translation registers of the level the program runs at.
#include "VantaRTSL_MMU.h"

#include <string.h>

#include "VantaPort.h"
#include "VantaRTSL_CPU.h"
#include "VantaRTSL_Cache.h"

namespace {

constexpr UINT32 kTableSize = 0x1000;
constexpr UINT32 kEntriesPerTable = 512;
constexpr UINT32 kNumL1Entries = 4;  // 4 GiB of virtual addresses

constexpr UINT64 kDescTypeMask = 3;
constexpr UINT64 kDescBlock = 1;  // level-1 or level-2 block
constexpr UINT64 kDescTable = 3;  // table, or level-3 page
constexpr UINT64 kDescAccessFlag = 1ULL << 10;
constexpr UINT64 kDescPXN = 1ULL << 53;
constexpr UINT64 kDescUXN = 1ULL << 54;
constexpr UINT64 kOutputAddrMask = 0x000000fffffff000ULL;  // bits 12-39

// TCR: T0SZ 32, IRGN0 1, ORGN0 1, SH0 2, TG0 4 KiB, 32-bit physical addresses. At EL1 the
// TTBR1 fields too: T1SZ 0, IRGN1 1, ORGN1 1, SH1 2, TG1 4 KiB; the upper word (IPS) stays 0.
constexpr UINT64 kTcrEl3El2 = 0x2520;
constexpr UINT64 kTcrEl1 = 0xA5002520;
// Attribute 0 device nGnRnE, 1 device nGnRE, 2 normal non-cacheable, 3 normal write-back.
constexpr UINT64 kMair = 0x77440400;
constexpr UINT64 kHighVectors = 0xffff0000;

constexpr UINT64 kCpuEctlrSmpEn = 0x40;
constexpr UINT64 kCpuActlrBits13To15 = 0xE000;

UINT64* TableAt(UINT32 Index)
{
    return VantaAddr<UINT64>(_VantaMMU_PageTable + static_cast<UINTPTR>(Index) * kTableSize);
}

// Where the builder keeps each table: level 1 first, then the level-2 table of each level-1
// index, then the level-3 table of each (level-1, level-2) pair.
UINT64* L1Table()
{
    return TableAt(0);
}
UINT64* L2Table(UINT32 I1)
{
    return TableAt(I1 + 1U);
}
UINT64* L3Table(UINT32 I1, UINT32 I2)
{
    return TableAt(I1 * kEntriesPerTable + I2 + 5U);
}

void FlushEntry(UINT64* pEntry)
{
    VantaRTSL_CacheFlushDataCacheRange(pEntry, sizeof(*pEntry));
}

// The table that *pEntry points to. An empty entry gets pNewTable, zeroed; an entry that holds
// a block gives NULL: the region cannot be mapped below it.
UINT64* NextTable(UINT64* pEntry, UINT64* pNewTable)
{
    UINT64 Type = *pEntry & kDescTypeMask;
    if (Type == kDescBlock) {
        return NULL;
    }
    if (Type != kDescTable) {
        memset(pNewTable, 0, kTableSize);
        VantaRTSL_CacheCleanDataCacheRange(pNewTable, kTableSize);
        UINT64 TableAddr = VantaPort_PtrToAddr(VantaMmuVirtToPhys(pNewTable));
        *pEntry = (TableAddr & kOutputAddrMask) | kDescTable;
        FlushEntry(pEntry);
    }
    return pNewTable;
}

// The entry that translates VirtAddr with a descriptor of the kind DescType, with the tables
// above it created as needed; NULL when a block of a higher level is in the way.
UINT64* EntryFor(UINTPTR VirtAddr, UINT32 DescType)
{
    UINT32 I1 = static_cast<UINT32>(VirtAddr >> 30) & 0x1ffU;
    UINT32 I2 = static_cast<UINT32>(VirtAddr >> 21) & 0x1ffU;
    UINT32 I3 = static_cast<UINT32>(VirtAddr >> 12) & 0x1ffU;
    if (DescType == VANTA_MMU_MAP_ATTR_L1_BLOCK) {
        return &L1Table()[I1];
    }
    UINT64* pL2 = NextTable(&L1Table()[I1], L2Table(I1));
    if (pL2 == NULL) {
        return NULL;
    }
    if (DescType == VANTA_MMU_MAP_ATTR_L2_BLOCK) {
        return &pL2[I2];
    }
    UINT64* pL3 = NextTable(&pL2[I2], L3Table(I1, I2));
    return (pL3 == NULL) ? NULL : &pL3[I3];
}

UINT64 AttrIndex(UINT32 MemAttr)
{
    switch (MemAttr) {
    case 0x00: return 0;
    case 0x04: return 1;
    case 0x77: return 3;
    default: return 2;
    }
}

UINT64 BlockDescriptor(UINT32 DescType, UINT64 OutputAddr, VANTA_MMU_MAP_ATTR_u Attr)
{
    UINT64 Desc = (DescType == VANTA_MMU_MAP_ATTR_L3_PAGE) ? kDescTable : kDescBlock;  // a page is coded 0b11
    Desc |= AttrIndex(Attr.Bits.MemAttr) << 2;
    Desc |= static_cast<UINT64>(Attr.Bits.NonSecure) << 5;
    Desc |= static_cast<UINT64>(Attr.Bits.S1AP) << 6;
    Desc |= static_cast<UINT64>(Attr.Bits.Shareability) << 8;
    Desc |= kDescAccessFlag;
    Desc |= static_cast<UINT64>(Attr.Bits.NotGlobal) << 11;
    Desc |= OutputAddr & kOutputAddrMask;
    Desc |= Attr.Bits.PXN ? kDescPXN : 0U;
    Desc |= Attr.Bits.UXN ? kDescUXN : 0U;
    return Desc;
}

}  // namespace

int VantaRTSL_MmuCpuSetup(UINT8 HighVectFlag)
{
    UINT64 Vbar = (HighVectFlag != 0U) ? kHighVectors : 0U;
    switch (VantaRTSL_CpuGetExceptionLevel()) {
    case 3:
        VantaPort_WriteSysReg(VANTA_SYSREG_VBAR_EL3, Vbar);
        VantaPort_WriteSysReg(VANTA_SYSREG_TCR_EL3, kTcrEl3El2);
        VantaPort_WriteSysReg(VANTA_SYSREG_TTBR0_EL3, _VantaMMU_PageTable);
        VantaPort_WriteSysReg(VANTA_SYSREG_MAIR_EL3, kMair);
        break;
    case 2:
        VantaPort_WriteSysReg(VANTA_SYSREG_VBAR_EL2, Vbar);
        VantaPort_WriteSysReg(VANTA_SYSREG_TCR_EL2, kTcrEl3El2);
        VantaPort_WriteSysReg(VANTA_SYSREG_TTBR0_EL2, _VantaMMU_PageTable);
        VantaPort_WriteSysReg(VANTA_SYSREG_MAIR_EL2, kMair);
        break;
    case 1:
        VantaPort_WriteSysReg(VANTA_SYSREG_VBAR_EL1, Vbar);
        VantaPort_WriteSysReg(VANTA_SYSREG_TCR_EL1, kTcrEl1);
        VantaPort_WriteSysReg(VANTA_SYSREG_TTBR0_EL1, _VantaMMU_PageTable);
        VantaPort_WriteSysReg(VANTA_SYSREG_MAIR_EL1, kMair);
        break;
    default: break;
    }
    return 0;
}

void VantaRTSL_MmuTlbReset(void)
{
    memset(L1Table(), 0, kNumL1Entries * sizeof(UINT64));
    VantaRTSL_CacheCleanDataCacheRange(L1Table(), kNumL1Entries * sizeof(UINT64));
}

int VantaRTSL_MmuTlbSetup(const VANTA_MMU_MAP_INFO_s* pRegion)
{
    UINTPTR VirtAddr = reinterpret_cast<UINTPTR>(pRegion->pVirtAddr);
    UINTPTR PhysAddr = reinterpret_cast<UINTPTR>(pRegion->pPhysAddr);
    UINT32 DescType = pRegion->Attr.Bits.DescType;
    // Only regions inside the 4 GiB of virtual addresses, of a long-descriptor kind.
    if (pRegion->Size == 0U || VirtAddr > 0xffffffffU || pRegion->Size - 1U > 0xffffffffU - VirtAddr ||
        DescType > VANTA_MMU_MAP_ATTR_L3_PAGE) {
        return -1;
    }
    UINTPTR Last = VirtAddr + pRegion->Size - 1U;
    UINTPTR BlockSize = static_cast<UINTPTR>(1) << (30U - 9U * DescType);  // 1 GiB, 2 MiB, 4 KiB
    UINTPTR First = VirtAddr & ~(BlockSize - 1U);
    for (UINTPTR Block = First; Block <= Last; Block += BlockSize) {
        UINT64* pEntry = EntryFor(Block, DescType);
        if (pEntry == NULL) {
            return 0;  // a block of a higher level is in the way: the rest stays unmapped
        }
        *pEntry = BlockDescriptor(DescType, PhysAddr + (Block - First), pRegion->Attr);
        FlushEntry(pEntry);
    }
    return 0;
}

void MMU_InitTranslationTable(void)
{
    if (VantaMmuUserCtrl.MemMapInit != NULL) {
        VantaMmuUserCtrl.MemMapInit();
    }
    VantaRTSL_MmuCpuSetup(VantaMmuUserCtrl.HighVectFlag);
    VantaRTSL_MmuTlbReset();
    if (VantaMmuUserCtrl.pMemMapInfo != NULL) {
        for (int i = 0; i < VantaMmuUserCtrl.MemMapNumRegion; i++) {
            VantaMmuUserCtrl.pMemMapInfo[i].Attr.Bits.Shareability = 2;  // outer shareable
            VantaRTSL_MmuTlbSetup(&VantaMmuUserCtrl.pMemMapInfo[i]);
        }
    }
    // Regions the builder refuses are simply absent from the tables.
    for (int i = 0; i < VANTA_MMU_NUM_MMIO_REGION; i++) {
        VantaRTSL_MmuTlbSetup(&_VantaMmuMmioMap[i]);
    }
    VantaPort_Barrier(VANTA_BARRIER_DMB_SY);
}

void MMU_Enable(void)
{
    VantaPort_WriteSysReg(VANTA_SYSREG_CPUECTLR_EL1, VantaPort_ReadSysReg(VANTA_SYSREG_CPUECTLR_EL1) | kCpuEctlrSmpEn);
    VantaPort_WriteSysReg(VANTA_SYSREG_CPUACTLR_EL1,
                          VantaPort_ReadSysReg(VANTA_SYSREG_CPUACTLR_EL1) | kCpuActlrBits13To15);
    VantaRTSL_CpuWriteSysCtrl(VantaRTSL_CpuReadSysCtrl() | VANTA_SCTLR_MMU_ENABLE | VANTA_SCTLR_DCACHE_ENABLE |
                              VANTA_SCTLR_CP15BEN | VANTA_SCTLR_ICACHE_ENABLE);
    VantaRTSL_MmuTlbInvalidateAll();
}

void VantaRTSL_MmuDisable(void)
{
    UINT64 SysCtrl = VantaRTSL_CpuReadSysCtrl();
    VantaRTSL_CacheFlushEntireDataCacheAndSetSysCtrl(
        SysCtrl & ~static_cast<UINT64>(VANTA_SCTLR_MMU_ENABLE | VANTA_SCTLR_DCACHE_ENABLE | VANTA_SCTLR_ICACHE_ENABLE));
}
