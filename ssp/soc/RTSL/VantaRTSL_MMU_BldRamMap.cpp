// The bootloader's RAM map: as the programmer's, plus the on-chip RAM where the suspend stub
// runs, mapped executable before the window at 0xff700000.
#include "VantaRTSL_MMU.h"

VANTA_MMU_MAP_INFO_s MMU_BldRamMapInfo[VANTA_MMU_BLD_NUM_RAM_REGION] = {
    VANTA_MMU_RAM_MAP_DRAM_SLOTS,
    {VANTA_MMU_ADDR(0xffff0000),
     VANTA_MMU_ADDR(0xffff0000),
     0x1000,
     {VANTA_MMU_ATTR_ONCHIP_RAM | VANTA_MMU_MAP_ATTR_L3_PAGE}},
    VANTA_MMU_RAM_MAP_WINDOW_SLOT,
};
