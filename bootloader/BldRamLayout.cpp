// The stack tops of the four cores and the range checks against the fixed layout.
#include "BldRamLayout.h"

// Rejects load addresses that would hit memory in use and supplies the initial stack pointers.
// Ranges are half-open, so a load may start exactly where a reserved area ends.
const UINT64 _pVantaHwStack[BLD_NUM_CORE] = {
    BLD_STACK_BASE + 4U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 3U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 2U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 1U * BLD_STACK_SIZE,
};

namespace {

bool Overlaps(UINT64 Addr, UINT64 Size, UINT64 Start, UINT64 End)
{
    // Cannot wrap, because the caller has already bounded Addr + Size by the DRAM size.
    return Addr < End && Addr + Size > Start;
}

}  // namespace

int BldIsDramRange(UINT64 Addr, UINT64 Size)
{
    return (Addr <= BLD_DRAM_SIZE && Size <= BLD_DRAM_SIZE - Addr) ? 1 : 0;
}

int BldIsLoadRangeSafe(UINT64 Addr, UINT64 Size)
{
    if (BldIsDramRange(Addr, Size) == 0) {
        return 0;
    }
    // An empty range writes nothing, so it passes even inside a reserved area.
    if (Size == 0U) {
        return 1;
    }
    if (Overlaps(Addr, Size, 0U, BLD_LOW_WINDOW_SIZE) || Overlaps(Addr, Size, BLD_IMAGE_BASE, BLD_RESERVED_END)) {
        return 0;
    }
    return 1;
}
