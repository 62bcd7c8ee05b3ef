/*
 * Checks how the timer and watchdog drivers adapt to a new APB clock, where timer interrupts are
 * delivered, and how the watchdog reset status is cleared. The fixtures put the drivers' globals
 * into their initial state and set the core PLL frequency from which the APB clock is derived.
 * Tests then call a clock hook or an interrupt entry directly and inspect registers or the access
 * log. The kernel tick function is supplied at the end and only counts its calls.
 */
#include <vector>

#include "VantaCSL_WDT.h"
#include "VantaRTSL_Timer.h"
#include "VantaRTSL_WDT.h"
#include "test_clock_fixture.h"

namespace {

constexpr uint32_t kTimerCtrl = 0xe800b030u;
constexpr uint32_t kWdt = 0xe800c000u;
constexpr uint32_t kGicSetEnable = 0xf0041100u;

uint32_t CounterReg(int timer, uint32_t reg_offset)
{
    // The driver's table holds pointers to register blocks, and the simulator takes 32-bit
    // addresses. Offset 0 is Status, offset 4 is Reload.
    return sim::peek32(static_cast<uint32_t>(reinterpret_cast<UINTPTR>(_pVantaTimer_CtrlRegsAddrTable[timer])) +
                       reg_offset);
}

bool LineEnabled(int line)
{
    return ((sim::peek32(kGicSetEnable + (line / 32) * 4) >> (line % 32)) & 1u) != 0u;
}

class TimerTest : public ClockTest {
protected:
    void SetUp() override
    {
        ClockTest::SetUp();
        ResetTimerState();
        // The APB clock is an eighth of the core PLL output, which makes 50 ticks per microsecond.
        _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = 400000000.0f;  // APB 50 MHz
    }

    void TearDown() override
    {
        ResetTimerState();
        ClockTest::TearDown();
    }

    // The timer and watchdog driver state as loaded.
    static void ResetTimerState()
    {
        // pISR is deliberately not among the fields reset, since the dispatch test calls through
        // it.
        for (VANTA_RTSL_TIMER_CTRL_s& t : _VantaRTSL_TimerCtrl) {
            t.Config = VANTA_TIMER_CONFIG_s{};
            t.NumTickPerUS = 0;
        }
        _VantaRTSL_TimerIsrCallBack = NULL;
        _VantaRTSL_WdtClkFreq = 0;
    }
};

// Indexed by timer number: 0 to 6 have consecutive lines, timer 7 is apart on 95.
const int kTimerLines[VANTA_NUM_TIMER] = {32, 33, 34, 35, 36, 37, 38, 95};

TEST_F(TimerTest, CoreClockHookSwitchesOffUnusedTimersAndTheirLines)
{
    // One enable bit per timer, at bit 4 x number, so all eight run although none has a
    // configuration.
    sim::poke32(kTimerCtrl, 0x11111111u);
    for (int line : kTimerLines) {
        VantaRTSL_GicIntEnable(line);
    }
    VantaRTSL_TimerHandleCoreFreqChange();
    EXPECT_EQ(sim::peek32(kTimerCtrl), 0u);
    for (int i = 0; i < VANTA_NUM_TIMER; i++) {
        EXPECT_FALSE(LineEnabled(kTimerLines[i])) << "line " << kTimerLines[i];
        EXPECT_EQ(_VantaRTSL_TimerCtrl[i].NumTickPerUS, 50u);
    }
}

TEST_F(TimerTest, CoreClockHookKeepsAConfiguredTimersPeriod)
{
    // At 50 ticks per microsecond, 1000 us gives a Status of 50000, and 500 us gives a Reload of
    // 25000 - 1 = 24999. The one-shot's Reload of 0 must stay 0 and not become 0 - 1.
    _VantaRTSL_TimerCtrl[2].Config = VANTA_TIMER_CONFIG_s{1000, 500, NULL, 0};
    _VantaRTSL_TimerCtrl[7].Config = VANTA_TIMER_CONFIG_s{10, 0, NULL, 0};  // one-shot
    VantaRTSL_GicIntEnable(34);
    VantaRTSL_TimerHandleCoreFreqChange();

    EXPECT_EQ(CounterReg(2, 0), 50000u) << "Status";
    EXPECT_EQ(CounterReg(2, 4), 24999u) << "Reload";
    EXPECT_TRUE(LineEnabled(34)) << "re-enabled as it was";
    EXPECT_EQ(CounterReg(7, 0), 500u);
    EXPECT_EQ(CounterReg(7, 4), 0u) << "a one-shot timer stays one-shot";
    EXPECT_FALSE(LineEnabled(95)) << "was off, stays off";
    EXPECT_EQ(sim::peek32(kTimerCtrl), (1u << 8) | (1u << 28));
}

// Handlers are plain function pointers, so the lambdas below cannot capture and record their calls
// in globals.
int g_tick_calls = 0;
std::vector<std::pair<int, uint32_t>> g_expired;
std::vector<int> g_callback;

TEST_F(TimerTest, InterruptEntriesReachTheHandlerOrTheKernelTick)
{
    g_tick_calls = 0;
    g_expired.clear();
    g_callback.clear();
    for (int i = 0; i < VANTA_NUM_TIMER; i++) {
        _VantaRTSL_TimerCtrl[i].Config.ExpirationFunc = [](VANTA_TIMER_ID_e id, UINT32 arg) {
            g_expired.emplace_back(id, arg);
        };
        _VantaRTSL_TimerCtrl[i].Config.ExpirationArg = 100u + i;
    }
    _VantaRTSL_TimerIsrCallBack = [](VANTA_TIMER_ID_e id) {
        g_callback.push_back(id);
    };
    sim::poke32(kTimerCtrl, 0x11111111u);
    // A non-zero Reload makes timer 1 periodic; its enable bit must survive the interrupt.
    sim::poke32(static_cast<uint32_t>(reinterpret_cast<UINTPTR>(&_pVantaTimer_CtrlRegsAddrTable[1]->Reload)), 7);

    for (int i = 0; i < VANTA_NUM_TIMER; i++) {
        _VantaRTSL_TimerCtrl[i].pISR(kTimerLines[i]);
    }
    std::vector<std::pair<int, uint32_t>> want;
    // Timer 7 has a handler too, but its interrupt goes to the kernel tick instead, so just 0 to 6
    // are expected.
    for (int i = 0; i < 7; i++) {
        want.emplace_back(i, 100u + i);
    }
    EXPECT_EQ(g_expired, want);
    EXPECT_EQ(g_callback, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(g_tick_calls, 1);
    EXPECT_EQ(sim::peek32(kTimerCtrl), 0x10000010u) << "one-shot timers stopped; 1 reloads, 7 is the tick";
}

class WatchdogTest : public TimerTest {
protected:
    static void StartWatchdog(uint32_t reload, uint32_t apb_hz)
    {
        // Sets up a running watchdog without the driver: the reload value, the enable bit, and the
        // clock at which the reload was counted. An apb_hz of 0 stands for never started.
        sim::poke32(kWdt + 0x04, reload);
        sim::poke32(kWdt + 0x0c, 1);
        _VantaRTSL_WdtClkFreq = apb_hz;
    }
};

TEST_F(WatchdogTest, RunningWatchdogKeepsItsPeriodAtTheNewClock)
{
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_CORE] = 800000000.0f;  // APB 100 MHz
    StartWatchdog(100000000, 50000000);                                // 2 s
    sim::set_logging(true);
    VantaRTSL_WdtHandleCoreFreqChange();
    EXPECT_EQ(sim::writes_to(kWdt + 0x04), (std::vector<uint32_t>{200000000}));
    EXPECT_EQ(sim::writes_to(kWdt + 0x08), (std::vector<uint32_t>{VANTA_WDT_RESTART_CODE}));
    EXPECT_EQ(sim::peek32(kWdt), 200000000u) << "restarted from the new Reload";
    EXPECT_EQ(_VantaRTSL_WdtClkFreq, 100000000u);

    // 0xf0000000 doubled does not fit 32 bits, so Reload must saturate instead of wrapping to a
    // shorter period. The recorded clock goes back to 50 MHz first, as the previous call left it
    // at 100 MHz.
    StartWatchdog(0xf0000000u, 50000000);  // 80 s: more than 0xffffffff ticks at 100 MHz
    VantaRTSL_WdtHandleCoreFreqChange();
    EXPECT_EQ(sim::peek32(kWdt + 0x04), 0xffffffffu);
}

TEST_F(WatchdogTest, WatchdogNeverStartedOrDisabledIsLeftAlone)
{
    StartWatchdog(100000000, 0);
    sim::set_logging(true);
    VantaRTSL_WdtHandleCoreFreqChange();
    StartWatchdog(100000000, 50000000);
    // The recorded clock is valid here, so only the clear bit 0 tells the hook that the watchdog
    // is off.
    sim::poke32(kWdt + 0x0c, 6);  // reset and interrupt enabled, watchdog not
    sim::clear_log();
    VantaRTSL_WdtHandleCoreFreqChange();
    for (const sim::RegAccess& a : sim::access_log()) {
        EXPECT_FALSE(a.write);
    }
}

TEST_F(WatchdogTest, ClearingTheResetStatusIsUnlockedAroundTheWrite)
{
    sim::poke32(clock_test::kRct + 0x78, 0x100u);
    sim::set_logging(true);
    VantaCSL_WdtClearWdtResetStatus();
    std::vector<std::pair<uint32_t, uint32_t>> writes;
    for (const sim::RegAccess& a : sim::access_log()) {
        if (a.write) {
            writes.emplace_back(a.addr - clock_test::kRct, a.value);
        }
    }
    // The old 0x100 comes back as 0x101, so other bits are kept, and the write to 0x78 lies
    // between opening and closing the lock at 0x260.
    EXPECT_EQ(writes, (std::vector<std::pair<uint32_t, uint32_t>>{{0x260, 1}, {0x78, 0x101}, {0x260, 0}}));
}

}  // namespace

// The kernel tick entry, provided here as a kernel would.
extern "C" void _tx_timer_interrupt(void)
{
    g_tick_calls++;
}
