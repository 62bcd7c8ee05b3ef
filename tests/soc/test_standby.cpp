// Standby: suspend-to-RAM through the on-chip RAM stub, and the wait for an interrupt that
// gates the PLLs and restores clocks and interrupt state.
#include <cstring>
#include <string>
#include <vector>

#include "PwcModel.h"
#include "VantaCSL_GIC.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL_Frac.h"
#include "VantaRTSL_PWC.h"
#include "VantaSuspendStub.h"
#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

// Events of one standby call, with the length of the register access log when each happened.
std::vector<std::pair<std::string, size_t>> g_events;

// Stamping an event with the log length puts events and register accesses in one order: an event
// at N happened after access N - 1 and before access N.
void Note(const char* what)
{
    g_events.emplace_back(what, sim::access_log().size());
}

size_t EventAt(const std::string& what)
{
    for (const auto& e : g_events) {
        if (e.first == what) {
            return e.second;
        }
    }
    // SIZE_MAX stands for "did not happen" in all the search helpers and compares greater than any
    // real position.
    return SIZE_MAX;
}

// Log position of the first write to addr, optionally with given bits set.
size_t FirstWrite(uint32_t addr, uint32_t bits = 0)
{
    const std::vector<sim::RegAccess>& log = sim::access_log();
    for (size_t i = 0; i < log.size(); i++) {
        // With the default bits of 0 the mask test is always true, so any write to addr matches.
        if (log[i].write && log[i].addr == addr && (log[i].value & bits) == bits) {
            return i;
        }
    }
    return SIZE_MAX;
}

// The end is exclusive and is also capped at the log size.
size_t LastWriteBefore(uint32_t addr, size_t end)
{
    const std::vector<sim::RegAccess>& log = sim::access_log();
    size_t at = SIZE_MAX;
    for (size_t i = 0; i < end && i < log.size(); i++) {
        if (log[i].write && log[i].addr == addr) {
            at = i;
        }
    }
    return at;
}

// Searches from up to but not including to; 0 and SIZE_MAX cover the whole log.
bool AnyWriteBetween(uint32_t addr, size_t from, size_t to)
{
    const std::vector<sim::RegAccess>& log = sim::access_log();
    for (size_t i = from; i < to && i < log.size(); i++) {
        if (log[i].write && log[i].addr == addr) {
            return true;
        }
    }
    return false;
}

constexpr uint32_t kGicCpuCtrl = 0xf0042000u;
constexpr uint32_t kGicSetEnable = 0xf0041100u;
constexpr uint32_t kFioCtrl = 0xe0001000u;
constexpr uint32_t kVdspClkCtrl = kRct + 0x08cu;
constexpr uint32_t kAudioPllCtrl = kRct + 0x054u;
constexpr uint32_t kEnetPllCtrl = kRct + 0x520u;
// Tested as a group: all three set means the PLL is gated, all three clear means it runs.
constexpr uint32_t kPllGateBits = (1u << 2) | (1u << 5) | (1u << 21);

void PreHook()
{
    Note("pre-hook");
}

void PostHook()
{
    Note("post-hook");
}

// The event list and the interrupt handler table are process-wide. Both start empty here, and the
// table is emptied again afterwards so that handlers installed by a test do not stay behind.
class StandbyTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        g_events.clear();
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
    }
    void TearDown() override
    {
        memset(_VantaGIC_IsrTable, 0, sizeof(_VantaGIC_IsrTable));
        ClockTest::TearDown();
    }
};

TEST_F(StandbyTest, SuspendRequestsAWarmBootPowersDownAndCallsTheCopiedStub)
{
    sim::set_logging(true);

    // The suspend call does not come back. The run ends when control reaches the stub's address,
    // and the simulated registers, RAM and logs stay readable for the checks below.
    sim::RunEnd end =
        EXPECT_RUN_END("suspend", VantaRTSL_PllStandby(VANTA_PLL_STANDBY_SUSPEND_TO_RAM, PreHook, PostHook));

    EXPECT_EQ(end.exit_status, sim::kExitSuspend);
    EXPECT_EQ(end.addr, VANTA_SUSPEND_STUB_ADDR);
    EXPECT_EQ(end.word("PwcPowerDown"), 1u);
    EXPECT_EQ(sim::pwc::status() & sim::pwc::kStatusPowerDown, sim::pwc::kStatusPowerDown);
    EXPECT_EQ(memcmp(sim::onchip_ram(), SuspendToRamStub, VANTA_SUSPEND_STUB_SIZE), 0);
    EXPECT_EQ(sim::peek32(kFioCtrl) & 2u, 2u) << "RandomReadMode";

    size_t pre = EventAt("pre-hook");
    size_t gic_off = FirstWrite(kGicCpuCtrl);
    size_t magic = EventAt("warm-boot-magic");
    size_t power_down = FirstWrite(sim::pwc::kBase + sim::pwc::kStatusWrite, sim::pwc::kStatusPowerDown);
    size_t fio_reset = FirstWrite(kRct + 0x074u);
    size_t fio_ctrl = FirstWrite(kFioCtrl, 2u);
    // A hook and the register write right after it can carry the same number, hence LE. When the
    // write comes first, the event's stamp is at least one higher, hence LT.
    EXPECT_LE(pre, gic_off);
    EXPECT_LT(gic_off, magic);
    EXPECT_LE(magic, power_down);
    EXPECT_LT(power_down, fio_reset);
    EXPECT_LT(fio_reset, fio_ctrl);
    // Closes the chain: as the last position is real and each earlier one is not greater, none of
    // the steps can be missing.
    EXPECT_NE(fio_ctrl, SIZE_MAX);
    EXPECT_EQ(EventAt("post-hook"), SIZE_MAX) << "PostHook is not used";

    // The copy is made visible, then the whole data cache is cleaned before the call.
    const std::vector<sim::CpuOp>& ops = sim::cpu().ops;
    // These take the first barrier and the first clean; later ones do not move them.
    size_t dsb = SIZE_MAX, clean = SIZE_MAX;
    for (size_t i = 0; i < ops.size(); i++) {
        if (dsb == SIZE_MAX && ops[i].kind == sim::CpuOp::Barrier && ops[i].what == VANTA_BARRIER_DSB_SY) {
            dsb = i;
        }
        if (clean == SIZE_MAX && ops[i].kind == sim::CpuOp::Cache && ops[i].what == VANTA_CACHE_DC_CSW) {
            clean = i;
        }
    }
    EXPECT_LT(dsb, clean);
    EXPECT_NE(clean, SIZE_MAX);

    // Then the stub is made visible to instruction fetch: the instruction cache invalidated,
    // DSB, ISB, and nothing after them before the call.
    ASSERT_GE(ops.size(), 3u);
    // Looks at the last three operations only, since anything between the ISB and the jump would
    // break the required ending.
    const sim::CpuOp* tail = &ops[ops.size() - 3];
    EXPECT_EQ(tail[0].kind, sim::CpuOp::Cache);
    EXPECT_EQ(tail[0].what, static_cast<uint32_t>(VANTA_CACHE_IC_IALLU));
    EXPECT_EQ(tail[1].kind, sim::CpuOp::Barrier);
    EXPECT_EQ(tail[1].what, static_cast<uint32_t>(VANTA_BARRIER_DSB_SY));
    EXPECT_EQ(tail[2].kind, sim::CpuOp::Barrier);
    EXPECT_EQ(tail[2].what, static_cast<uint32_t>(VANTA_BARRIER_ISB));
    size_t last_clean = 0;
    for (size_t i = 0; i < ops.size(); i++) {
        if (ops[i].kind == sim::CpuOp::Cache && ops[i].what == VANTA_CACHE_DC_CSW) {
            last_clean = i;
        }
    }
    // The invalidation sits at size - 3. A clean after it would fail here, and the check on clean
    // above has shown that there is at least one.
    EXPECT_LT(last_clean, ops.size() - 3) << "the invalidation follows the clean";
}

void Isr1(int) {}
void Isr2(int) {}

// The PreHook of a wake-up set-up: it finds every line disabled, then enables its own wake-up
// line and installs a handler of its own.
std::vector<uint32_t> g_enables_in_hook;

void WakeUpPreHook()
{
    Note("pre-hook");
    g_enables_in_hook.clear();
    for (uint32_t n = 0; n < 16; n++) {
        g_enables_in_hook.push_back(sim::peek32(kGicSetEnable + 4 * n));
    }
    VantaCSL_GicSetIntEnable(60);
    VantaRTSL_GicSetISR(33, Isr2);
}

TEST_F(StandbyTest, WaitRestoresInterruptEnablesAndHandlersExactly)
{
    VantaCSL_GicSetIntEnable(93);
    VantaCSL_GicSetIntEnable(104);
    VantaRTSL_GicSetISR(33, Isr1);
    VantaRTSL_GicSetISR(93, Isr2);

    ASSERT_EQ(VantaRTSL_PllStandby(VANTA_PLL_STANDBY_WFI, WakeUpPreHook, PostHook), 0);

    EXPECT_EQ(g_enables_in_hook, std::vector<uint32_t>(16, 0u)) << "every line off during standby";
    EXPECT_EQ(sim::peek32(kGicSetEnable + 4), 0u) << "the hook's wake-up line 60 is off again";
    EXPECT_EQ(sim::peek32(kGicSetEnable + 8), 1u << (93 - 64));
    EXPECT_EQ(sim::peek32(kGicSetEnable + 12), 1u << (104 - 96));
    EXPECT_EQ(_VantaGIC_IsrTable[33], &Isr1);
    EXPECT_EQ(_VantaGIC_IsrTable[93], &Isr2);
    EXPECT_NE(EventAt("post-hook"), SIZE_MAX);
}

TEST_F(StandbyTest, WaitGatesRunningPllsAndLowersTheCoreClockAroundTheWfi)
{
    // The clocks follow from IntProg: 24 MHz x 42 = 1008 MHz, half is 504 MHz; 24 MHz x 33 = 792
    // MHz, half is 396 MHz. Only the faster one is expected to be lowered before the wait.
    struct Case {
        uint32_t core_int_prog;  // core PLL 24 MHz x (IntProg + 1); core clock half of it
        uint32_t core_clk;
        bool lowered;
    } cases[] = {
        {41, 504000000, true},
        {32, 396000000, false},
    };
    for (const Case& c : cases) {
        sim::reset();
        RestoreClockState();
        SetPll(VANTA_PLL_CORE, PllCtrlWord(c.core_int_prog, 0, 0));
        VantaRTSL_PllSetAudioClk(48000000);
        VantaRTSL_PllSetSensor2Clk(37125000);
        ASSERT_EQ(VantaRTSL_PllGetCoreClk(), c.core_clk);
        // The log must begin after the PLL set-up, because a set-up write to the core PLL would
        // count as lowering in the check that starts at position 0.
        sim::set_logging(true);

        ASSERT_EQ(VantaRTSL_PllStandby(VANTA_PLL_STANDBY_WFI, NULL, NULL), 0);

        EXPECT_EQ(sim::writes_to(kVdspClkCtrl), (std::vector<uint32_t>{0x400, 0xffff}));
        // The two writes to kVdspClkCtrl bracket the wait. gated is the position of the first, and
        // the loop moves running to the next access to that register, or to the end of the log.
        size_t gated = FirstWrite(kVdspClkCtrl);
        size_t running = gated + 1;
        while (running < sim::access_log().size() && sim::access_log()[running].addr != kVdspClkCtrl) {
            running++;
        }
        // The audio PLL must already be gated when the bracket opens, so its last write before
        // that point is the one that counts.
        EXPECT_EQ(sim::access_log()[LastWriteBefore(kAudioPllCtrl, gated)].value & kPllGateBits, kPllGateBits);
        EXPECT_EQ(AnyWriteBetween(kRct + kCorePllCtrl, 0, gated), c.lowered) << c.core_clk;
        EXPECT_FALSE(AnyWriteBetween(kAudioPllCtrl, gated + 1, running)) << "nothing runs during the wait";
        EXPECT_FALSE(AnyWriteBetween(kEnetPllCtrl, 0, SIZE_MAX)) << "a PLL at 0 Hz is left alone";

        // After the wait all three clocks must read as they did before it, and the audio PLL's
        // gate bits must be clear again.
        EXPECT_EQ(VantaRTSL_PllGetCoreClk(), c.core_clk);
        EXPECT_EQ(VantaRTSL_PllGetAudioClk(), 48000000u);
        EXPECT_EQ(VantaRTSL_PllGetSensor2Clk(), 37125000u);
        EXPECT_EQ(Rct(0x054) & kPllGateBits, 0u);
    }
}

}  // namespace

// The bootloader's boot-mode operation, which the suspend path calls.
extern "C" void BldSetWarmBootMagic(void)
{
    // Only records the moment of the call, which lets the suspend test place it between register
    // writes. It needs C linkage and a place outside the unnamed namespace for the driver's
    // reference to resolve to it.
    Note("warm-boot-magic");
}
