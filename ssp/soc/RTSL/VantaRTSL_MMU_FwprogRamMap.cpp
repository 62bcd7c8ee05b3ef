// The programmer's RAM map: the first GiB of DRAM flat and cacheable, and the window at
// 0xff700000 onto physical 0..0x3400 (partition tables and boot-mode areas).
#include "VantaRTSL_MMU.h"

// 0x007700d8: L1 block, non-secure, S1AP 1, S2AP 3, normal write-back memory. The set-up
// forces outer shareability into every region before it builds the tables.
VANTA_MMU_MAP_INFO_s MMU_RamMapInfo[VANTA_MMU_FWPROG_NUM_RAM_REGION] = {
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700d8}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700d8}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700dc}},
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {0x007700dc}},
    {VANTA_MMU_ADDR(0xff700000), VANTA_MMU_ADDR(0), 0x3400, {0x007700da}},
};
