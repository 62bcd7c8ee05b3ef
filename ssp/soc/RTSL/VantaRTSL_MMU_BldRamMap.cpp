// The bootloader's RAM map: as the programmer's, plus the on-chip RAM where the suspend stub
// runs, mapped executable before the window at 0xff700000.
#include "VantaRTSL_MMU.h"

VANTA_MMU_MAP_INFO_s MMU_BldRamMapInfo[VANTA_MMU_BLD_NUM_RAM_REGION] = {
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700d8}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700d8}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700dc}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700dc}},
    // 0x000008d2: L3 pages, secure, S1AP 1, S2AP 3, executable, outer shareable, device memory.
    {VANTA_MMU_ADDR(0xffff0000), VANTA_MMU_ADDR(0xffff0000), 0x1000, {0x000008d2}},
    {VANTA_MMU_ADDR(0xff700000), VANTA_MMU_ADDR(0), 0x3400, {0x007700da}},
};
