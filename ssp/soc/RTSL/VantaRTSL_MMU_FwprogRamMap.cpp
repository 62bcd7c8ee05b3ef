// The programmer's RAM map: the first GiB of DRAM flat and cacheable, and the window at
// 0xff700000 onto physical 0..0x3400 (partition tables and boot-mode areas).
#include "VantaRTSL_MMU.h"

// The set-up forces outer shareability into every region before it builds the tables.
VANTA_MMU_MAP_INFO_s MMU_RamMapInfo[VANTA_MMU_FWPROG_NUM_RAM_REGION] = {
    VANTA_MMU_RAM_MAP_DRAM_SLOTS,
    VANTA_MMU_RAM_MAP_WINDOW_SLOT,
};
