// MMU: the map records, the device map, the programs' RAM maps, the stage-1 translation-table
// builder (4 KiB granule, 32-bit virtual addresses, tables of the level the program runs at),
// address translation for the drivers and the per-core set-ups.
#ifndef VANTA_RTSL_MMU_H
#define VANTA_RTSL_MMU_H

#include "VantaType.h"

typedef enum _VANTA_MMU_MAP_ATTR_DESC_TYPE_e_ {
    VANTA_MMU_MAP_ATTR_L1_BLOCK = 0,  // 1 GiB blocks
    VANTA_MMU_MAP_ATTR_L2_BLOCK,      // 2 MiB blocks
    VANTA_MMU_MAP_ATTR_L3_PAGE,       // 4 KiB pages
    // Short-descriptor kinds: the builder refuses them.
    VANTA_MMU_MAP_ATTR_SUPERSECTION,
    VANTA_MMU_MAP_ATTR_SECTION,
    VANTA_MMU_MAP_ATTR_LARGE_PAGE,
    VANTA_MMU_MAP_ATTR_SMALL_PAGE
} VANTA_MMU_MAP_ATTR_DESC_TYPE_e;

typedef union {
    UINT32 Data;
    struct {
        UINT32 DescType : 3;  // VANTA_MMU_MAP_ATTR_DESC_TYPE_e
        UINT32 NonSecure : 1;
        UINT32 S1AP : 2;
        UINT32 S2AP : 2;  // not used by the builder
        UINT32 UXN : 1;
        UINT32 PXN : 1;
        UINT32 Shareability : 2;
        UINT32 Domain : 4;   // not used by the builder
        UINT32 MemAttr : 8;  // memory attribute byte: 0x00 device, 0x77 normal write-back
        UINT32 NotGlobal : 1;
        UINT32 Reserved : 7;
    } Bits;
} VANTA_MMU_MAP_ATTR_u;

// Fields of a map record's attribute word (VANTA_MMU_MAP_ATTR_u), for the map tables.
#define VANTA_MMU_ATTR_NON_SECURE (1U << 3)
#define VANTA_MMU_ATTR_S1AP(Ap) ((Ap) << 4)
#define VANTA_MMU_ATTR_S2AP(Ap) ((Ap) << 6)
#define VANTA_MMU_ATTR_UXN (1U << 8)
#define VANTA_MMU_ATTR_PXN (1U << 9)
#define VANTA_MMU_ATTR_OUTER_SHAREABLE (2U << 10)
#define VANTA_MMU_ATTR_MEM(Byte) ((Byte) << 16)
#define VANTA_MMU_MEM_ATTR_DEVICE 0x00U
#define VANTA_MMU_MEM_ATTR_NORMAL_WB 0x77U

// DRAM: non-secure, S1AP 1, S2AP 3, normal write-back (the set-up adds outer shareability).
#define VANTA_MMU_ATTR_DRAM                                                          \
    (VANTA_MMU_ATTR_NON_SECURE | VANTA_MMU_ATTR_S1AP(1U) | VANTA_MMU_ATTR_S2AP(3U) | \
     VANTA_MMU_ATTR_MEM(VANTA_MMU_MEM_ATTR_NORMAL_WB))
// Peripheral windows: non-secure, S1AP 1, S2AP 3, never executed, outer shareable, device memory.
#define VANTA_MMU_ATTR_MMIO                                                                               \
    (VANTA_MMU_ATTR_NON_SECURE | VANTA_MMU_ATTR_S1AP(1U) | VANTA_MMU_ATTR_S2AP(3U) | VANTA_MMU_ATTR_UXN | \
     VANTA_MMU_ATTR_PXN | VANTA_MMU_ATTR_OUTER_SHAREABLE | VANTA_MMU_ATTR_MEM(VANTA_MMU_MEM_ATTR_DEVICE))
// The on-chip RAM the suspend stub runs from: secure, S1AP 1, S2AP 3, executable, outer
// shareable, device memory.
#define VANTA_MMU_ATTR_ONCHIP_RAM                                                         \
    (VANTA_MMU_ATTR_S1AP(1U) | VANTA_MMU_ATTR_S2AP(3U) | VANTA_MMU_ATTR_OUTER_SHAREABLE | \
     VANTA_MMU_ATTR_MEM(VANTA_MMU_MEM_ATTR_DEVICE))

typedef struct {
    void* pVirtAddr;
    void* pPhysAddr;
    UINT32 Size;
    VANTA_MMU_MAP_ATTR_u Attr;
} VANTA_MMU_MAP_INFO_s;

typedef void (*VANTA_MMU_MEM_MAP_INIT_f)(void);

typedef struct {
    VANTA_MMU_MEM_MAP_INIT_f MemMapInit;  // called before the tables are built when set
    VANTA_MMU_MAP_INFO_s* pMemMapInfo;    // the program's RAM map
    int MemMapNumRegion;
    UINT8 HighVectFlag;  // 1: exception vectors at 0xffff0000
} VANTA_MMU_USER_CTRL_s;

// Slots of a program's RAM map.
typedef enum _VANTA_MMU_RAM_REGION_e_ {
    VANTA_MMU_RAM_REGION_CACHEABLE_FLAT_LONG = 0,
    VANTA_MMU_RAM_REGION_CACHEABLE_ALT_LONG,
    VANTA_MMU_RAM_REGION_CACHEABLE_FLAT_SHORT,
    VANTA_MMU_RAM_REGION_CACHEABLE_ALT_SHORT,
    VANTA_MMU_RAM_REGION_RSVD
} VANTA_MMU_RAM_REGION_e;

// An address of the memory map as the pointer field of a map record.
#define VANTA_MMU_ADDR(Addr) reinterpret_cast<void*>(static_cast<UINTPTR>(Addr))

// Both programs' RAM maps: slots 0 to 3, the first GiB of DRAM mapped flat (long- and
// short-descriptor forms), and the window at 0xff700000 onto physical 0..0x3400 (partition
// tables and boot-mode areas).
#define VANTA_MMU_RAM_MAP_DRAM_SLOTS                                                                             \
    {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {VANTA_MMU_ATTR_DRAM | VANTA_MMU_MAP_ATTR_L1_BLOCK}},     \
        {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {VANTA_MMU_ATTR_DRAM | VANTA_MMU_MAP_ATTR_L1_BLOCK}}, \
        {VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000, {VANTA_MMU_ATTR_DRAM | VANTA_MMU_MAP_ATTR_SECTION}},  \
    {                                                                                                            \
        VANTA_MMU_ADDR(0), VANTA_MMU_ADDR(0), 0x40000000,                                                        \
        {                                                                                                        \
            VANTA_MMU_ATTR_DRAM | VANTA_MMU_MAP_ATTR_SECTION                                                     \
        }                                                                                                        \
    }
#define VANTA_MMU_RAM_MAP_WINDOW_SLOT                          \
    {                                                          \
        VANTA_MMU_ADDR(0xff700000), VANTA_MMU_ADDR(0), 0x3400, \
        {                                                      \
            VANTA_MMU_ATTR_DRAM | VANTA_MMU_MAP_ATTR_L3_PAGE   \
        }                                                      \
    }

#define VANTA_MMU_NUM_MMIO_REGION 10
#define VANTA_MMU_NUM_CORE 4
#define VANTA_MMU_PAGE_TABLE_SIZE 0x805000U  // L1 table, 4 L2 tables, 4 x 512 L3 tables

// Values of the per-core flags.
#define VANTA_MMU_FLAG_AT_LOAD 0xDEADBEAFU
#define VANTA_MMU_FLAG_TABLES_BUILT 0x4E4AU
#define VANTA_MMU_FLAG_CORE_READY 0x4F4BU

// The programmer's and the bootloader's RAM maps and the fixed addresses of their translation
// tables; each program points its VantaMmuUserCtrl and _VantaMMU_PageTable at its own.
#define VANTA_MMU_FWPROG_NUM_RAM_REGION 5
#define VANTA_MMU_FWPROG_PAGE_TABLE_ADDR 0x0abb0000U
#define VANTA_MMU_BLD_NUM_RAM_REGION 6
#define VANTA_MMU_BLD_PAGE_TABLE_ADDR 0x10060000U

extern "C" {
// Defined by each program.
extern VANTA_MMU_USER_CTRL_s VantaMmuUserCtrl;
extern const UINTPTR _VantaMMU_PageTable;  // address of the translation-table memory, 4 KiB aligned

extern const VANTA_MMU_MAP_INFO_s _VantaMmuMmioMap[VANTA_MMU_NUM_MMIO_REGION];
extern VANTA_MMU_MAP_INFO_s MMU_RamMapInfo[VANTA_MMU_FWPROG_NUM_RAM_REGION];
extern VANTA_MMU_MAP_INFO_s MMU_BldRamMapInfo[VANTA_MMU_BLD_NUM_RAM_REGION];

// One per core: VANTA_MMU_FLAG_AT_LOAD, then TABLES_BUILT (written by core 0), then CORE_READY.
extern volatile UINT32 _VantaMmuInitCtrlFlag[VANTA_MMU_NUM_CORE];

int VantaRTSL_MmuCpuSetup(UINT8 HighVectFlag);
void VantaRTSL_MmuTlbReset(void);
int VantaRTSL_MmuTlbSetup(const VANTA_MMU_MAP_INFO_s* pRegion);
void MMU_InitTranslationTable(void);
void MMU_Enable(void);
void VantaRTSL_MmuDisable(void);

// Translation through the device map, then the RAM map of VantaMmuUserCtrl; an address outside
// every region is returned unchanged.
UINTPTR VantaMmuVirtToPhysAddr(UINTPTR VirtAddr);
UINTPTR VantaMmuPhysToVirtAddr(UINTPTR PhysAddr);
// The same for memory the code holds a pointer to; the result is a pointer the code can use.
void* VantaMmuVirtToPhys(void* pVirtAddr);
void* VantaMmuPhysToVirt(void* pPhysAddr);

int VantaRTSL_MmuSetupPrimaryProcessorFwprog(int NumCores);
int VantaRTSL_MmuSetupPrimaryProcessor(int NumCores);
void VantaRTSL_MmuSetupSecondaryProcessor(void);
}

#endif
