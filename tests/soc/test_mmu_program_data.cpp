// What each bare-metal program supplies to the MMU code, here for the test binary: the
// programmer's RAM map and table address. Tests of the bootloader's set-up switch the RAM map.
#include "VantaRTSL_MMU.h"

VANTA_MMU_USER_CTRL_s VantaMmuUserCtrl = {NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0};
const UINTPTR _VantaMMU_PageTable = VANTA_MMU_FWPROG_PAGE_TABLE_ADDR;
