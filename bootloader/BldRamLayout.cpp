// The stack tops of the four cores and the DRAM range check.
#include "BldRamLayout.h"

// Rejects load addresses that would hit memory in use and supplies the initial stack pointers.
// Ranges are half-open, so a load may start exactly where a reserved area ends.
const UINT64 _pVantaHwStack[BLD_NUM_CORE] = {
    BLD_STACK_BASE + 4U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 3U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 2U * BLD_STACK_SIZE,
    BLD_STACK_BASE + 1U * BLD_STACK_SIZE,
};

int BldIsDramRange(UINT64 Addr, UINT64 Size)
{
    return (Addr <= BLD_DRAM_SIZE && Size <= BLD_DRAM_SIZE - Addr) ? 1 : 0;
}
