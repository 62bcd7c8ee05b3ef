// The device map: the peripheral windows, mapped flat as device memory. Entries 5 to 9 describe
// the same windows for the short-descriptor format, which the builder does not build.
#include "VantaRTSL_MMU.h"

// 0xbd9: L2 block, non-secure, S1AP 1, S2AP 3, UXN, PXN, outer shareable, device nGnRnE.
const VANTA_MMU_MAP_INFO_s _VantaMmuMmioMap[VANTA_MMU_NUM_MMIO_REGION] = {
    {VANTA_MMU_ADDR(0xe0000000), VANTA_MMU_ADDR(0xe0000000), 0x400000, {0x00000bd9}},  // AHB
    {VANTA_MMU_ADDR(0xe8000000), VANTA_MMU_ADDR(0xe8000000), 0x200000, {0x00000bd9}},  // APB
    {VANTA_MMU_ADDR(0xec000000), VANTA_MMU_ADDR(0xec000000), 0x400000, {0x00000bd9}},
    {VANTA_MMU_ADDR(0xf0000000), VANTA_MMU_ADDR(0xf0000000), 0x200000, {0x00000bd9}},  // AXI
    {VANTA_MMU_ADDR(0xdffe0000), VANTA_MMU_ADDR(0xdffe0000), 0x10000, {0x00000bda}},   // DRAM controller
    {VANTA_MMU_ADDR(0xe0000000), VANTA_MMU_ADDR(0xe0000000), 0x400000, {0x00000bdc}},
    {VANTA_MMU_ADDR(0xe8000000), VANTA_MMU_ADDR(0xe8000000), 0x200000, {0x00000bdc}},
    {VANTA_MMU_ADDR(0xec000000), VANTA_MMU_ADDR(0xec000000), 0x400000, {0x00000bdc}},
    {VANTA_MMU_ADDR(0xf0000000), VANTA_MMU_ADDR(0xf0000000), 0x200000, {0x00000bdc}},
    {VANTA_MMU_ADDR(0xdffe0000), VANTA_MMU_ADDR(0xdffe0000), 0x10000, {0x00000bde}},
};
