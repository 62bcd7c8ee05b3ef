// The bootloader's MMU set-up data: its six-region RAM map and the place of its translation
// tables.
#include "BldRamLayout.h"
#include "VantaRTSL_MMU.h"

static_assert(BLD_PAGE_TABLE_ADDR == VANTA_MMU_BLD_PAGE_TABLE_ADDR, "translation tables in the fixed layout");

extern "C" {
VANTA_MMU_USER_CTRL_s VantaMmuUserCtrl = {NULL, MMU_BldRamMapInfo, VANTA_MMU_BLD_NUM_RAM_REGION, 0};
extern const UINTPTR _VantaMMU_PageTable = BLD_PAGE_TABLE_ADDR;
}
