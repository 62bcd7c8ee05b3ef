/*
 * Runs the cache, TLB and CPU register functions on the simulated CPU and judges them mainly by
 * the operations it records, in order. RecordedOps reduces that record to cache operations and
 * barriers for the range, set/way and whole-cache tests, while the TLB test reads the raw record.
 * The record grows until it is cleared or the model is reset, so tests do one or the other between
 * calls.
 */
#include <vector>

#include "SimFixture.h"
#include "VantaRTSL_CPU.h"
#include "VantaRTSL_Cache.h"

namespace {

using CacheTest = SimTest;

// The cache and barrier operations recorded since the last clear, as (what, operand) pairs;
// barriers are written as operand ~0.
struct Op {
    uint32_t what;
    uint64_t arg;
    bool operator==(const Op& o) const { return what == o.what && arg == o.arg; }
};
constexpr uint64_t kBarrier = ~0ull;

std::vector<Op> RecordedOps()
{
    std::vector<Op> ops;
    for (const sim::CpuOp& op : sim::cpu().ops) {
        if (op.kind == sim::CpuOp::Cache) {
            ops.push_back({op.what, op.value});
        } else if (op.kind == sim::CpuOp::Barrier) {
            ops.push_back({op.what, kBarrier});
        }
    }
    return ops;
}

void PrintTo(const Op& op, std::ostream* os)
{
    *os << "{" << op.what << ", 0x" << std::hex << op.arg << "}";
}

TEST_F(CacheTest, RangeOperationsTouchEveryLineOfTheRangeAndEndWithABarrier)
{
    struct Case {
        uint32_t addr;
        uint32_t size;
        std::vector<uint64_t> lines;
    };
    const Case kCases[] = {
        {0x103f, 1, {0x1000}},
        {0x103f, 2, {0x1000, 0x1040}},
        {0x1000, 16, {0x1000}},
        {0x1000, 0x80, {0x1000, 0x1040}},
        {0x1001, 0x80, {0x1000, 0x1040, 0x1080}},
    };
    struct Kind {
        void (*fn)(void*, UINT32);
        VANTA_CACHE_OP_e op;
    };
    const Kind kKinds[] = {
        {VantaRTSL_CacheInvalidateDataCacheRange, VANTA_CACHE_DC_IVAC},
        {[](void* p, UINT32 n) {
             VantaRTSL_CacheCleanDataCacheRange(p, n);
         },
         VANTA_CACHE_DC_CVAC},
        {VantaRTSL_CacheFlushDataCacheRange, VANTA_CACHE_DC_CIVAC},
    };
    for (const Kind& kind : kKinds) {
        for (const Case& c : kCases) {
            sim::cpu().ops.clear();
            kind.fn(VantaAddr<void>(c.addr), c.size);
            std::vector<Op> expected;
            for (uint64_t line : c.lines) {
                expected.push_back({static_cast<uint32_t>(kind.op), line});
            }
            expected.push_back({VANTA_BARRIER_DSB_SY, kBarrier});
            EXPECT_EQ(RecordedOps(), expected) << std::hex << c.addr << "+" << c.size << " op " << kind.op;
        }
        sim::cpu().ops.clear();
        kind.fn(VantaAddr<void>(0x1000), 0);
        EXPECT_TRUE(sim::cpu().ops.empty()) << "an empty range issues no maintenance and no barrier";
    }
}

TEST_F(CacheTest, SetWayLoopsCoverEveryWayAndSetOfTheFixedGeometry)
{
    CACHE_DataCacheCleanAll(0);
    std::vector<Op> l1 = RecordedOps();
    // 4 ways of 128 sets, plus the closing barrier. Sets run fastest: entry 128 is way 1, set 0.
    // The way sits in the top bits, the set starts at bit 6 and the level at bit 1, so way 3, set
    // 127 gives 0xC0001FC0.
    ASSERT_EQ(l1.size(), 4u * 128u + 1u);
    EXPECT_EQ(l1[0], (Op{VANTA_CACHE_DC_CSW, 0}));
    EXPECT_EQ(l1[1], (Op{VANTA_CACHE_DC_CSW, 1u << 6}));
    EXPECT_EQ(l1[128], (Op{VANTA_CACHE_DC_CSW, 1u << 30}));
    EXPECT_EQ(l1[511], (Op{VANTA_CACHE_DC_CSW, (3u << 30) | (127u << 6)}));
    EXPECT_EQ(l1.back(), (Op{VANTA_BARRIER_DSB_SY, kBarrier}));

    sim::cpu().ops.clear();
    CACHE_DataCacheCleanAll(1);
    std::vector<Op> l2 = RecordedOps();
    // With 16 ways the way field needs four bits and starts at bit 28, and the level field adds 2
    // to the operand.
    ASSERT_EQ(l2.size(), 16u * 256u + 1u);
    EXPECT_EQ(l2[0], (Op{VANTA_CACHE_DC_CSW, 2}));
    EXPECT_EQ(l2[256], (Op{VANTA_CACHE_DC_CSW, (1u << 28) | 2}));
    EXPECT_EQ(l2[4095], (Op{VANTA_CACHE_DC_CSW, (15ull << 28) | (255u << 6) | 2}));
}

TEST_F(CacheTest, WholeCacheOperationsRunTheirLevelsInOrder)
{
    struct Case {
        void (*fn)(void);
        std::vector<Op> passes;  // first operand of each pass (way 0, set 0)
    };
    // Cleaning goes from level 1 to level 2, so dirty lines pushed out of the first are carried on
    // by the second. Invalidation goes the other way; a flush cleans level 1 before it empties
    // level 2 and then level 1.
    const Case kCases[] = {
        {VantaRTSL_CacheCleanEntireDataCache, {{VANTA_CACHE_DC_CSW, 0}, {VANTA_CACHE_DC_CSW, 2}}},
        {VantaRTSL_CacheInvalidateEntireDataCache, {{VANTA_CACHE_DC_ISW, 2}, {VANTA_CACHE_DC_ISW, 0}}},
        {VantaRTSL_CacheFlushEntireDataCache,
         {{VANTA_CACHE_DC_CSW, 0}, {VANTA_CACHE_DC_CISW, 2}, {VANTA_CACHE_DC_CISW, 0}}},
    };
    for (const Case& c : kCases) {
        sim::cpu().ops.clear();
        c.fn();
        std::vector<Op> ops = RecordedOps();
        std::vector<Op> passes;
        bool pass_start = true;
        for (const Op& op : ops) {
            if (pass_start) {
                passes.push_back(op);
            }
            // A barrier closes a pass, so the next entry is taken as the first of a new one; two
            // barriers in a row would show up as an extra pass.
            pass_start = (op.arg == kBarrier);
        }
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(ops.back().arg, kBarrier);
    }
}

TEST_F(CacheTest, TlbAndSystemControlFollowTheExceptionLevel)
{
    struct Case {
        int el;
        VANTA_SYSREG_e sctlr;
        int tlbi;  // -1: none
    };
    const Case kCases[] = {
        {3, VANTA_SYSREG_SCTLR_EL3, VANTA_CACHE_TLBI_ALLE3},
        {2, VANTA_SYSREG_SCTLR_EL2, VANTA_CACHE_TLBI_ALLE2},
        {1, VANTA_SYSREG_SCTLR_EL1, VANTA_CACHE_TLBI_VMALLE1},
        {0, VANTA_NUM_SYSREG, -1},
    };
    for (const Case& c : kCases) {
        sim::reset();
        // CurrentEL holds the level in bits 2 and 3, so EL3 is stored as 0xC. The reset before it
        // also empties the record, which the exact operation counts below rely on.
        sim::cpu().sysreg[VANTA_SYSREG_CURRENT_EL] = static_cast<uint64_t>(c.el) << 2;
        EXPECT_EQ(VantaRTSL_MmuTlbInvalidateAll(), 0);
        VantaRTSL_CpuWriteSysCtrl(0x1234);
        if (c.tlbi < 0) {
            EXPECT_TRUE(sim::cpu().ops.empty()) << "EL0: no TLB operation, no register written";
            EXPECT_EQ(VantaRTSL_CpuReadSysCtrl(), 0u);
            continue;
        }
        ASSERT_EQ(sim::cpu().ops.size(), 2u) << "EL" << c.el;
        EXPECT_EQ(sim::cpu().ops[0].what, static_cast<uint32_t>(c.tlbi)) << "EL" << c.el;
        EXPECT_EQ(sim::cpu().ops[1].what, static_cast<uint32_t>(c.sctlr)) << "EL" << c.el;
        EXPECT_EQ(VantaRTSL_CpuReadSysCtrl(), 0x1234u) << "EL" << c.el;
    }
}

TEST_F(CacheTest, CoreIdIgnoresTheClusterBits)
{
    // Affinity level 0 is in the low byte: 0x102 is core 2 of cluster 1, and bit 31 must not leak
    // into the result either.
    sim::cpu().sysreg[VANTA_SYSREG_MPIDR_EL1] = 0x80000102u;
    EXPECT_EQ(VantaRTSL_CpuGetCoreID(), 2u);
    sim::cpu().sysreg[VANTA_SYSREG_MPIDR_EL1] = 0x80000003u;
    EXPECT_EQ(VantaRTSL_CpuGetCoreID(), 3u);
}

}  // namespace
