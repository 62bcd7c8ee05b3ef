#include <cstring>
#include <vector>

#include "SimFixture.h"
#include "VantaRTSL_MMU.h"

namespace {

constexpr uint32_t kTables = VANTA_MMU_FWPROG_PAGE_TABLE_ADDR;
constexpr uint64_t kNoDescriptor = 0;

// The descriptor that finally translates Va, found by walking the tables from TTBR0 as the
// MMU does; kNoDescriptor when the walk meets an invalid entry.
struct Walk {
    int level;
    uint64_t desc;
};

Walk WalkTables(uint32_t va, VANTA_SYSREG_e ttbr = VANTA_SYSREG_TTBR0_EL3)
{
    uint64_t table = sim::cpu().sysreg[ttbr];
    for (int level = 1; level <= 3; level++) {
        // Nine address bits select the entry: from bit 30 at level 1, 21 at level 2 and 12 at
        // level 3. For 0xff700000 the indexes are 3, 507 and 256.
        uint32_t index = (va >> (39 - 9 * level)) & 0x1ff;
        uint64_t desc = VantaAddr<uint64_t>(table)[index];
        bool valid = (desc & 1) != 0;
        // Low bits 3 mean a table at levels 1 and 2 but a page at level 3, so the level has to be
        // part of the test. Low bits 1 mean a block, which ends the walk early.
        bool table_desc = (desc & 3) == 3 && level < 3;
        if (!valid) {
            return {level, kNoDescriptor};
        }
        if (!table_desc) {
            return {level, desc};
        }
        table = desc & 0xfffffff000ull;
    }
    return {3, kNoDescriptor};
}

// Adds the offset inside the block or page to the descriptor's output base. 0xe0300000 ends at
// level 2 with base 0xe0200000 and offset 0x100000. An unmapped address has descriptor 0, so its
// bare offset comes back; pass mapped addresses.
uint64_t WalkOutput(uint32_t va)
{
    Walk w = WalkTables(va);
    int shift = 39 - 9 * w.level;
    uint64_t base_mask = 0xffffffffffull & ~((1ull << shift) - 1);
    return (w.desc & base_mask) + (va & ((1ull << shift) - 1));
}

// table_offset counts bytes from the level-1 table, index counts 8-byte entries. The level-2 table
// for level-1 entry i is expected at (1 + i) * 0x1000, and the level-3 table for entry j of that
// one at (i * 512 + j + 5) * 0x1000.
uint64_t TableEntry(uint32_t table_offset, uint32_t index)
{
    return VantaAddr<uint64_t>(kTables + table_offset)[index];
}

void SetExceptionLevel(int el)
{
    sim::cpu().sysreg[VANTA_SYSREG_CURRENT_EL] = static_cast<uint64_t>(el) << 2;
}

class MmuTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        UseProgrammer();
        for (auto& flag : _VantaMmuInitCtrlFlag) {
            flag = VANTA_MMU_FLAG_AT_LOAD;
        }
    }
    // Tests switch to the bootloader's map or install a MemMapInit hook; restoring the control
    // block here keeps that from the next test, even when an ASSERT ends the test early.
    void TearDown() override { UseProgrammer(); }

    static void UseProgrammer() { VantaMmuUserCtrl = {NULL, MMU_RamMapInfo, VANTA_MMU_FWPROG_NUM_RAM_REGION, 0}; }
    static void UseBootloader() { VantaMmuUserCtrl = {NULL, MMU_BldRamMapInfo, VANTA_MMU_BLD_NUM_RAM_REGION, 0}; }
    static std::vector<uint8_t> SnapshotUpperTables()  // level 1 and the four level-2 tables
    {
        const uint8_t* p = VantaAddr<uint8_t>(kTables);
        return std::vector<uint8_t>(p, p + 5 * 0x1000);
    }
};

struct DescriptorCase {
    uint32_t va;
    int level;
    uint64_t desc;
};

// Normal write-back DRAM: AttrIndx 3, NS, AP 1, outer shareable, AF. Devices: AttrIndx 0, NS,
// AP 1, outer shareable, AF, PXN and UXN.
const DescriptorCase kProgrammerDescriptors[] = {
    {0x00000000, 1, 0x000000000000066dull},
    {0x3fffffff, 1, 0x000000000000066dull},
    {0x40000000, 1, kNoDescriptor},
    {0xe0000000, 2, 0x00600000e0000661ull},
    {0xe0300000, 2, 0x00600000e0200661ull},
    {0xe0400000, 2, kNoDescriptor},
    {0xe8005000, 2, 0x00600000e8000661ull},
    {0xe8200000, 2, kNoDescriptor},
    {0xec170000, 2, 0x00600000ec000661ull},
    {0xec200000, 2, 0x00600000ec200661ull},
    {0xf0041000, 2, 0x00600000f0000661ull},
    {0xdffe0000, 3, 0x00600000dffe0663ull},  // the DRAM controller's 64 KiB in pages
    {0xdffef000, 3, 0x00600000dffef663ull},
    {0xdfff0000, 3, kNoDescriptor},
    {0xff700000, 3, 0x000000000000066full},  // the window: whole pages onto physical 0..0x3fff
    {0xff703fff, 3, 0x000000000000366full},
    {0xff704000, 3, kNoDescriptor},
    {0xffff0000, 2, kNoDescriptor},  // no on-chip RAM in the programmer's map
};

TEST_F(MmuTest, ProgrammerTablesMapDramFlatTheDevicesAndTheWindow)
{
    ASSERT_EQ(VantaRTSL_MmuSetupPrimaryProcessorFwprog(0), 0);

    ASSERT_EQ(sim::cpu().sysreg[VANTA_SYSREG_TTBR0_EL3], kTables);
    for (const DescriptorCase& c : kProgrammerDescriptors) {
        Walk w = WalkTables(c.va);
        EXPECT_EQ(w.level, c.level) << std::hex << c.va;
        EXPECT_EQ(w.desc, c.desc) << std::hex << c.va;
    }
    // Table descriptors point at the fixed places of the level-2 and level-3 tables.
    EXPECT_EQ(TableEntry(0, 3), kTables + 4 * 0x1000 + 3ull);
    // Level-2 entry 255 covers 0xdfe00000 to 0xdfffffff with the DRAM controller, entry 507 the
    // window. The added 3 is the type field of a table descriptor.
    EXPECT_EQ(TableEntry(4 * 0x1000, 255), kTables + (3 * 512 + 255 + 5) * 0x1000 + 3ull);
    EXPECT_EQ(TableEntry(4 * 0x1000, 507), kTables + (3 * 512 + 507 + 5) * 0x1000 + 3ull);
    EXPECT_EQ(TableEntry(0, 1), 0u);
    EXPECT_EQ(TableEntry(0, 2), 0u);
    for (int core = 0; core < 4; core++) {
        EXPECT_EQ(_VantaMmuInitCtrlFlag[core], 0x4E4Au);
    }
}

TEST_F(MmuTest, BootloaderTablesAddTheOnChipRamAndFlagCoreZeroReady)
{
    UseBootloader();
    ASSERT_EQ(VantaRTSL_MmuSetupPrimaryProcessor(0), 0);

    // Secure, AP 1, outer shareable, executable, device memory.
    EXPECT_EQ(WalkTables(0xffff0000).desc, 0x00000000ffff0643ull);
    EXPECT_EQ(WalkTables(0xffff1000).desc, kNoDescriptor);
    EXPECT_EQ(TableEntry(4 * 0x1000, 511), kTables + (3 * 512 + 511 + 5) * 0x1000 + 3ull);
    EXPECT_EQ(WalkTables(0xff700000).desc, 0x000000000000066full);
    EXPECT_EQ(WalkTables(0x10000000).desc, 0x000000000000066dull);
    EXPECT_EQ(_VantaMmuInitCtrlFlag[0], 0x4F4Bu);
    for (int core = 1; core < 4; core++) {
        EXPECT_EQ(_VantaMmuInitCtrlFlag[core], 0x4E4Au);
    }
    // Bits 0, 2 and 12 are the MMU, data cache and instruction cache enables.
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3] & 0x1005, 0x1005u) << "MMU and caches on at once";
}

TEST_F(MmuTest, TranslationAgreesWithTheTablesInsideEveryRegion)
{
    const uint32_t kAddresses[] = {0x40,       0x0abb0000, 0x3fffffff, 0xe8005000, 0xec170314,
                                   0xf0042000, 0xdffe0010, 0xff700040, 0xff7033ff, 0xffff0100};
    for (bool bootloader : {false, true}) {
        sim::reset();
        bootloader ? UseBootloader() : UseProgrammer();
        bootloader ? VantaRTSL_MmuSetupPrimaryProcessor(0) : VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
        for (uint32_t va : kAddresses) {
            if (va == 0xffff0100 && !bootloader) {
                continue;
            }
            EXPECT_EQ(WalkOutput(va), VantaMmuVirtToPhysAddr(va)) << std::hex << va << " bootloader " << bootloader;
        }
    }
}

// No tables are built here, so the answers cannot depend on them. An address in no region comes
// back unchanged. The two directions are not inverses for the window: 0xff700040 goes to 0x40, but
// 0x40 stays 0x40.
TEST_F(MmuTest, TranslationSearchesDevicesThenRamRegionsInOrder)
{
    struct Case {
        UINTPTR addr;
        UINTPTR phys;  // VantaMmuVirtToPhysAddr(addr)
        UINTPTR virt;  // VantaMmuPhysToVirtAddr(addr)
    };
    const Case kCases[] = {
        {0xff700040, 0x40, 0xff700040},  // the window; no region has it as physical address
        {0x40, 0x40, 0x40},              // the flat DRAM region comes before the window
        {0xff7033ff, 0x33ff, 0xff7033ff},
        {0xff703400, 0xff703400, 0xff703400},  // past the window's size: outside every region
        {0xe8005000, 0xe8005000, 0xe8005000},
        {0x80000000, 0x80000000, 0x80000000},
        {0xffff0000, 0xffff0000, 0xffff0000},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(VantaMmuVirtToPhysAddr(c.addr), c.phys) << std::hex << c.addr;
        EXPECT_EQ(VantaMmuPhysToVirtAddr(c.addr), c.virt) << std::hex << c.addr;
    }

    static UINT8 buffer[64];
    EXPECT_EQ(VantaMmuVirtToPhys(buffer), buffer) << "a flat address gives the pointer back";
    EXPECT_EQ(VantaMmuPhysToVirt(buffer), buffer);
}

TEST_F(MmuTest, BuilderRefusesRegionsItCannotBuildAndWritesNothing)
{
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    std::vector<uint8_t> before = SnapshotUpperTables();
    sim::cpu().ops.clear();

    const VANTA_MMU_MAP_INFO_s kRefused[] = {
        {VANTA_MMU_ADDR(0xfff00000), VANTA_MMU_ADDR(0), 0x100001, {VANTA_MMU_MAP_ATTR_L3_PAGE}},  // ends at 4 GiB
        {VANTA_MMU_ADDR(0xc0000000), VANTA_MMU_ADDR(0), 0x80000000, {VANTA_MMU_MAP_ATTR_L1_BLOCK}},
        {VANTA_MMU_ADDR(0x8000000000ull), VANTA_MMU_ADDR(0), 0x1000, {VANTA_MMU_MAP_ATTR_L3_PAGE}},
        {VANTA_MMU_ADDR(0x10000000), VANTA_MMU_ADDR(0), 0, {VANTA_MMU_MAP_ATTR_L2_BLOCK}},  // empty
        {VANTA_MMU_ADDR(0x10000000), VANTA_MMU_ADDR(0), 0x1000, {7}},                       // no such kind
    };
    for (const VANTA_MMU_MAP_INFO_s& region : kRefused) {
        EXPECT_EQ(VantaRTSL_MmuTlbSetup(&region), -1) << std::hex << reinterpret_cast<UINTPTR>(region.pVirtAddr);
    }
    for (int i = 5; i < VANTA_MMU_NUM_MMIO_REGION; i++) {
        EXPECT_EQ(VantaRTSL_MmuTlbSetup(&_VantaMmuMmioMap[i]), -1) << "short-descriptor entry " << i;
    }
    EXPECT_EQ(SnapshotUpperTables(), before);
    EXPECT_TRUE(sim::cpu().ops.empty());

    // The last 4 KiB below 4 GiB is still a region the builder takes.
    const VANTA_MMU_MAP_INFO_s top = {
        VANTA_MMU_ADDR(0xfffff000), VANTA_MMU_ADDR(0x1000), 0x1000, {VANTA_MMU_MAP_ATTR_L3_PAGE}};
    EXPECT_EQ(VantaRTSL_MmuTlbSetup(&top), 0);
    EXPECT_EQ(WalkOutput(0xfffff010), 0x1010u);
}

TEST_F(MmuTest, RegionStopsWithoutErrorAtABlockInTheWay)
{
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    std::vector<uint8_t> before = SnapshotUpperTables();

    // 2 MiB blocks inside the flat 1 GiB block, 4 KiB pages inside a device's 2 MiB block.
    const VANTA_MMU_MAP_INFO_s l2_over_l1 = {
        VANTA_MMU_ADDR(0x10000000), VANTA_MMU_ADDR(0x20000000), 0x400000, {VANTA_MMU_MAP_ATTR_L2_BLOCK}};
    const VANTA_MMU_MAP_INFO_s l3_over_l2 = {
        VANTA_MMU_ADDR(0xe8001000), VANTA_MMU_ADDR(0x1000), 0x2000, {VANTA_MMU_MAP_ATTR_L3_PAGE}};
    EXPECT_EQ(VantaRTSL_MmuTlbSetup(&l2_over_l1), 0);
    EXPECT_EQ(VantaRTSL_MmuTlbSetup(&l3_over_l2), 0);

    EXPECT_EQ(SnapshotUpperTables(), before);
    EXPECT_EQ(WalkOutput(0x10000000), 0x10000000u);
    EXPECT_EQ(WalkOutput(0xe8001000), 0xe8001000u);
    EXPECT_EQ(TableEntry((3 * 512 + 320 + 5) * 0x1000, 1), 0xffffffffffffffffull) << "no level-3 table was made";
}

TEST_F(MmuTest, LaterRegionsOverwriteEarlierOnesAtTheSameLevel)
{
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    const VANTA_MMU_MAP_INFO_s uncached = {VANTA_MMU_ADDR(0xe8000000),
                                           VANTA_MMU_ADDR(0x30000000),
                                           0x200000,
                                           {0x00440001}};  // L2 block, normal non-cacheable
    EXPECT_EQ(VantaRTSL_MmuTlbSetup(&uncached), 0);
    EXPECT_EQ(WalkTables(0xe8000000).desc, 0x0000000030000409ull);  // AttrIndx 2, AF
}

struct RegisterCase {
    int el;
    VANTA_SYSREG_e sctlr, tcr, ttbr0, mair, vbar;
    uint64_t tcr_value;
    VANTA_CACHE_OP_e tlbi;
};

TEST_F(MmuTest, SetUpProgramsTheTranslationRegistersOfTheCurrentLevel)
{
    const RegisterCase kCases[] = {
        {3, VANTA_SYSREG_SCTLR_EL3, VANTA_SYSREG_TCR_EL3, VANTA_SYSREG_TTBR0_EL3, VANTA_SYSREG_MAIR_EL3,
         VANTA_SYSREG_VBAR_EL3, 0x2520, VANTA_CACHE_TLBI_ALLE3},
        {2, VANTA_SYSREG_SCTLR_EL2, VANTA_SYSREG_TCR_EL2, VANTA_SYSREG_TTBR0_EL2, VANTA_SYSREG_MAIR_EL2,
         VANTA_SYSREG_VBAR_EL2, 0x2520, VANTA_CACHE_TLBI_ALLE2},
        // The upper word of TCR_EL1 stays 0: 32-bit physical addresses.
        {1, VANTA_SYSREG_SCTLR_EL1, VANTA_SYSREG_TCR_EL1, VANTA_SYSREG_TTBR0_EL1, VANTA_SYSREG_MAIR_EL1,
         VANTA_SYSREG_VBAR_EL1, 0x00000000A5002520ull, VANTA_CACHE_TLBI_VMALLE1},
    };
    for (const RegisterCase& c : kCases) {
        sim::reset();
        SetExceptionLevel(c.el);
        // HighVectFlag goes on for EL2 alone, which moves the expected vector base from 0 to
        // 0xffff0000. It must be set before the set-up runs.
        VantaMmuUserCtrl.HighVectFlag = (c.el == 2) ? 1 : 0;
        uint64_t sctlr_before = sim::cpu().sysreg[c.sctlr];
        uint64_t other_sctlr = sim::cpu().sysreg[c.el == 3 ? VANTA_SYSREG_SCTLR_EL1 : VANTA_SYSREG_SCTLR_EL3];

        VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);

        const uint64_t* r = sim::cpu().sysreg;
        EXPECT_EQ(r[c.tcr], c.tcr_value) << "EL" << c.el;
        EXPECT_EQ(r[c.ttbr0], kTables) << "EL" << c.el;
        // One byte for each AttrIndx, lowest first: index 0 is 0x00, index 2 is 0x44 and index 3,
        // which the DRAM descriptors select, is 0x77.
        EXPECT_EQ(r[c.mair], 0x77440400u) << "EL" << c.el;
        EXPECT_EQ(r[c.vbar], c.el == 2 ? 0xffff0000u : 0u) << "EL" << c.el;
        EXPECT_EQ(r[c.sctlr], sctlr_before | 0x1025) << "EL" << c.el;
        EXPECT_EQ(r[c.el == 3 ? VANTA_SYSREG_SCTLR_EL1 : VANTA_SYSREG_SCTLR_EL3], other_sctlr);
        EXPECT_EQ(r[VANTA_SYSREG_CPUECTLR_EL1] & 0x40, 0x40u) << "SMPEN";
        EXPECT_EQ(r[VANTA_SYSREG_CPUACTLR_EL1] & 0xE000, 0xE000u);
        // The TLBs are invalidated last, after the MMU went on.
        const sim::CpuOp& last = sim::cpu().ops.back();
        EXPECT_EQ(last.kind, sim::CpuOp::Cache);
        EXPECT_EQ(last.what, static_cast<uint32_t>(c.tlbi));
        EXPECT_EQ(WalkTables(0xff700000, c.ttbr0).desc, 0x000000000000066full);
    }
    VantaMmuUserCtrl.HighVectFlag = 0;
}

// A plain invalidate by set and way throws dirty lines away, so it may appear just when the cache
// was off. With it on, the lines have to be written back first. 512 operations belong to L1 and
// 4096 to the next level.
TEST_F(MmuTest, PrimarySetUpCleansADataCacheThatIsOnAndInvalidatesOneThatIsOff)
{
    // Reset state: data cache off, nothing to write back.
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_ISW), 4096u + 512u);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CISW), 0u);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_IC_IALLU), 1u);

    sim::reset();
    sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3] |= 0x4;
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_ISW), 0u);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CSW), 512u);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CISW), 4096u + 512u);
}

int g_map_init_calls = 0;
uint64_t g_l1_at_map_init = 0;

TEST_F(MmuTest, MapInitRunsFirstAndRamRegionsBecomeOuterShareable)
{
    g_map_init_calls = 0;
    VantaMmuUserCtrl.MemMapInit = [] {
        g_map_init_calls++;
        g_l1_at_map_init = sim::cpu().sysreg[VANTA_SYSREG_TTBR0_EL3];
    };
    // Starts from a value other than 2, so the 2 read back must come from the initialisation. It
    // has to reach the descriptor too, where bits 8 and 9 then read 0x200.
    MMU_RamMapInfo[VANTA_MMU_RAM_REGION_RSVD].Attr.Bits.Shareability = 0;

    MMU_InitTranslationTable();

    EXPECT_EQ(g_map_init_calls, 1);
    EXPECT_EQ(g_l1_at_map_init, 0u) << "called before the registers and tables are set";
    EXPECT_EQ(MMU_RamMapInfo[VANTA_MMU_RAM_REGION_RSVD].Attr.Bits.Shareability, 2u);
    EXPECT_EQ(WalkTables(0xff700000).desc & 0x300, 0x200u);
}

TEST_F(MmuTest, SecondaryCoreUsesCoreZerosTablesAndLeavesTheSharedCacheAlone)
{
    UseBootloader();
    // Core 0 has to go first: the secondary core waits, and this set-up turns core 0's flag to
    // 0x4F4B. The programmer's set-up leaves the flag at 0x4E4A.
    VantaRTSL_MmuSetupPrimaryProcessor(0);
    sim::reset();  // now on core 2 (cluster bits set), data cache on, MMU off
    // The low byte is core 2, the next byte cluster 1. Entry 2 of the flags has to change, so the
    // cluster bits must stay out of the index.
    sim::cpu().sysreg[VANTA_SYSREG_MPIDR_EL1] = 0x80000102u;
    sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3] |= 0x4;
    uint64_t sctlr = sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3];

    VantaRTSL_MmuSetupSecondaryProcessor();

    EXPECT_EQ(_VantaMmuInitCtrlFlag[2], 0x4F4Bu);
    EXPECT_EQ(_VantaMmuInitCtrlFlag[1], 0x4E4Au);
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3], sctlr & ~0x4ull) << "data cache off, MMU not on yet";
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_TTBR0_EL3], kTables);
    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_TCR_EL3], 0x2520u);
    // Its own cache was cleaned and invalidated while it was on; after the wait only its L1
    // is invalidated by set and way.
    unsigned l1_invalidates = 0;
    for (const sim::CpuOp& op : sim::cpu().ops) {
        if (op.kind == sim::CpuOp::Cache && op.what == VANTA_CACHE_DC_ISW) {
            // Bits 1 to 3 of a set/way operand name the cache level, with 0 for L1. A plain
            // invalidate of the shared level could discard lines that other cores still need
            // written back.
            EXPECT_EQ(op.value & 0xe, 0u) << "level field of an invalidation";
            l1_invalidates++;
        }
    }
    EXPECT_EQ(l1_invalidates, 512u);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CISW), 4096u + 512u);
}

// The flush has to come first, because uncached reads would miss dirty lines once the cache is
// off. The register write being last in the log proves the order.
TEST_F(MmuTest, DisableFlushesTheDataCacheThenSwitchesMmuAndCachesOff)
{
    VantaRTSL_MmuSetupPrimaryProcessorFwprog(0);
    uint64_t sctlr = sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3];
    sim::cpu().ops.clear();

    VantaRTSL_MmuDisable();

    EXPECT_EQ(sim::cpu().sysreg[VANTA_SYSREG_SCTLR_EL3], sctlr & ~0x1005ull);
    EXPECT_EQ(sim::cache_op_count(VANTA_CACHE_DC_CISW), 4096u + 512u);
    const sim::CpuOp& last = sim::cpu().ops.back();
    EXPECT_EQ(last.kind, sim::CpuOp::SysRegWrite);
    EXPECT_EQ(last.what, static_cast<uint32_t>(VANTA_SYSREG_SCTLR_EL3));
}

}  // namespace
