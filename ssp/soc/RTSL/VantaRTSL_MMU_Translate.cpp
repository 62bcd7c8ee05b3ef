// Address translation through the map records: the device map first, then the program's RAM
// map; the first region that holds the address decides.
#include "VantaRTSL_MMU.h"

#include "VantaPort.h"

namespace {

bool TranslateIn(const VANTA_MMU_MAP_INFO_s& Region, bool ToPhys, UINTPTR Addr, UINTPTR* pResult)
{
    UINTPTR From = reinterpret_cast<UINTPTR>(ToPhys ? Region.pVirtAddr : Region.pPhysAddr);
    UINTPTR To = reinterpret_cast<UINTPTR>(ToPhys ? Region.pPhysAddr : Region.pVirtAddr);
    if (Addr < From || Addr - From >= Region.Size) {
        return false;
    }
    *pResult = To + (Addr - From);
    return true;
}

UINTPTR Translate(UINTPTR Addr, bool ToPhys)
{
    UINTPTR Result = Addr;
    for (int i = 0; i < VANTA_MMU_NUM_MMIO_REGION; i++) {
        if (TranslateIn(_VantaMmuMmioMap[i], ToPhys, Addr, &Result)) {
            return Result;
        }
    }
    if (VantaMmuUserCtrl.pMemMapInfo != NULL) {
        for (int i = 0; i < VantaMmuUserCtrl.MemMapNumRegion; i++) {
            if (TranslateIn(VantaMmuUserCtrl.pMemMapInfo[i], ToPhys, Addr, &Result)) {
                return Result;
            }
        }
    }
    return Addr;  // outside every region: unchanged
}

}  // namespace

UINTPTR VantaMmuVirtToPhysAddr(UINTPTR VirtAddr)
{
    return Translate(VirtAddr, true);
}

UINTPTR VantaMmuPhysToVirtAddr(UINTPTR PhysAddr)
{
    return Translate(PhysAddr, false);
}

// An address that translates to itself gives back the very pointer it came from.
void* VantaMmuVirtToPhys(void* pVirtAddr)
{
    UINTPTR Addr = VantaPort_PtrToAddr(pVirtAddr);
    UINTPTR Result = VantaMmuVirtToPhysAddr(Addr);
    return (Result == Addr) ? pVirtAddr : VantaAddr<void>(Result);
}

void* VantaMmuPhysToVirt(void* pPhysAddr)
{
    UINTPTR Addr = VantaPort_PtrToAddr(pPhysAddr);
    UINTPTR Result = VantaMmuPhysToVirtAddr(Addr);
    return (Result == Addr) ? pPhysAddr : VantaAddr<void>(Result);
}
