/*
 * Exercises a busy wait built on two hardware counters that are shared by whoever needs one. A
 * wait claims the first free counter through its control register, polls it until the tick count
 * is reached and gives it back. The control register doubles as the ownership mark: 1 means free
 * and held at zero, while 0 or 2 means in use. The tests check the polling limit, the claim and
 * release sequence, the choice of counter, failure when both are taken, and the reset that frees
 * both.
 */
#include "RctTimerModel.h"
#include "test_clock_fixture.h"

namespace {

using namespace clock_test;

constexpr uint32_t kCounter0 = 0x254u;
constexpr uint32_t kCtrl0 = 0x258u;
constexpr uint32_t kCounter1 = 0x494u;
constexpr uint32_t kCtrl1 = 0x498u;

class RctTimerTest : public ClockTest {};

// Counter values the wait read, in order.
std::vector<uint32_t> CounterReads(uint32_t counter)
{
    // Writes are skipped, so the number of entries is the number of polls.
    std::vector<uint32_t> reads;
    for (const sim::RegAccess& a : sim::access_log()) {
        if (!a.write && a.addr == kRct + counter) {
            reads.push_back(a.value);
        }
    }
    return reads;
}

// The wait polls until the counter has reached the tick count, and not one poll longer.
TEST_F(RctTimerTest, PollsUntilTheCounterReachesTheTickCount)
{
    struct Case {
        uint32_t ref_hz;
        uint32_t us;
        uint32_t ticks;
        uint32_t model_ticks_per_us;  // a fast counter reaches large counts in few polls
    };
    const Case cases[] = {
        {24000000, 3000, 72000, 24},
        {24000000, 1500000, 36000000, 24000},
        {24500000, 1000, 24000, 24},  // the fraction of a MHz is dropped before the multiplication
        {24000000, 0, 0, 24},         // still one poll
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        sim::reset();
        // The model's speed is set after the reset and apart from the reference clock, since the
        // driver computes ticks from the latter alone.
        sim::rct_timer::set_ticks_per_us(c.model_ticks_per_us);
        _VantaClkDomainCtrl.ClkRefFreq = c.ref_hz;
        sim::set_logging(true);
        ASSERT_EQ(VantaRTSL_RctTimerWait(c.us), 0);
        std::vector<uint32_t> reads = CounterReads(kCounter0);
        ASSERT_FALSE(reads.empty());
        // The last value read must have reached the count and the one before it must not, which
        // together pin down the exact poll at which the wait stops.
        EXPECT_GE(reads.back(), c.ticks);
        // A wait of 0 reads once and has no earlier value to compare.
        if (reads.size() > 1) {
            EXPECT_LT(reads[reads.size() - 2], c.ticks);
        }
        EXPECT_EQ(Rct(kCtrl0), 1u) << "the counter is free again";
    }
}

TEST_F(RctTimerTest, OneWaitStartsFreezesReadsAndFreesTheCounter)
{
    sim::set_logging(true);
    ASSERT_EQ(VantaRTSL_RctTimerWait(0), 0);
    // 1 clears the counter, 0 lets it run, 2 freezes it for the single read, 0 lets it go on, and
    // 1 hands it back. Leaving out the last write would keep the counter claimed for good.
    EXPECT_EQ(sim::writes_to(kRct + kCtrl0), (std::vector<uint32_t>{1, 0, 2, 0, 1}));
    EXPECT_TRUE(sim::writes_to(kRct + kCtrl1).empty());
}

TEST_F(RctTimerTest, TakesTheFirstFreeCounter)
{
    SetRct(kCtrl0, 0);  // counter 0 in use
    sim::set_logging(true);
    ASSERT_EQ(VantaRTSL_RctTimerWait(10), 0);
    EXPECT_TRUE(sim::writes_to(kRct + kCtrl0).empty()) << "counter 0 untouched";
    EXPECT_EQ(sim::writes_to(kRct + kCtrl1).back(), 1u);
    bool read_counter1 = false;
    for (const sim::RegAccess& a : sim::access_log()) {
        // Neither a read nor a write may touch the count of a counter that someone else is using.
        EXPECT_NE(a.addr, kRct + kCounter0);
        read_counter1 |= (a.addr == kRct + kCounter1);
    }
    EXPECT_TRUE(read_counter1);
}

TEST_F(RctTimerTest, BothCountersBusyFailsAtOnce)
{
    // Running and frozen both count as busy.
    for (uint32_t busy : {0u, 2u}) {
        SetRct(kCtrl0, busy);
        SetRct(kCtrl1, busy);
        sim::set_logging(true);
        // The log still holds the first round's accesses when the second one starts.
        sim::clear_log();
        EXPECT_EQ(VantaRTSL_RctTimerWait(1000000), -1);
        for (const sim::RegAccess& a : sim::access_log()) {
            EXPECT_FALSE(a.write) << "nothing written";
        }
    }
}

TEST_F(RctTimerTest, ResetFreesBothCountersAndHoldsThemAtZero)
{
    SetRct(kCtrl0, 0);
    SetRct(kCtrl1, 0);
    sim::advance_ns(1000);
    // 1000 ns at 24 MHz is 24 ticks.
    EXPECT_GE(VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer1Counter), 24u) << "counts while enabled";
    VantaRTSL_RctTimerReset();
    EXPECT_EQ(Rct(kCtrl0), 1u);
    EXPECT_EQ(Rct(kCtrl1), 1u);
    sim::advance_ns(1000);
    // Another microsecond has passed, so a zero here means the counter is held and not merely
    // cleared once.
    EXPECT_EQ(VantaReg_ReadData(&_pVantaRCT_Reg->RctTimer0Counter), 0u);
    // The wait succeeds only because the reset released the counters that were marked in use
    // above.
    EXPECT_EQ(VantaRTSL_RctTimerWait(1), 0);
}

}  // namespace
