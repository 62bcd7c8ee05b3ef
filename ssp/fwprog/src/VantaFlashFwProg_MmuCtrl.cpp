// The programmer's MMU set-up data: its RAM map and the place of its translation tables.
#include "VantaRTSL_MMU.h"

extern "C" {
VANTA_MMU_USER_CTRL_s VantaMmuUserCtrl = {NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0};
extern const UINTPTR _VantaMMU_PageTable = VANTA_MMU_FWPROG_PAGE_TABLE_ADDR;
}
