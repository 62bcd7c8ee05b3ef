// Clock tests start from a powered-on model and the clock driver's initial state.
#ifndef VANTA_TEST_CLOCK_FIXTURE_H
#define VANTA_TEST_CLOCK_FIXTURE_H

#include <cstdint>

#include "SimFixture.h"
#include "VantaCSL_PWC.h"
#include "VantaCSL_RTC.h"
#include "VantaRTSL_PLL.h"

namespace clock_test {

constexpr uint32_t kRct = 0xec170000u;

// Register offsets in the RCT block.
constexpr uint32_t kCorePllCtrl = 0x000u;
constexpr uint32_t kSysConfig = 0x034u;
constexpr uint32_t kUart0ClkDivider = 0x038u;
constexpr uint32_t kPwmClkDivider = 0x084u;
constexpr uint32_t kIdspPllCtrl = 0x0e4u;
constexpr uint32_t kCortexPllCtrl = 0x264u;
constexpr uint32_t kSdPllCtrl = 0x4acu;

inline uint32_t Rct(uint32_t offset)
{
    return sim::peek32(kRct + offset);
}

inline void SetRct(uint32_t offset, uint32_t value)
{
    sim::poke32(kRct + offset, value);
}

// An integer-mode PLL control word.
inline uint32_t PllCtrlWord(uint32_t IntProg, uint32_t Sdiv, uint32_t Sout)
{
    return (IntProg << 24) | (Sout << 16) | (Sdiv << 12);
}

// The clock state as the program image holds it before anything ran (copied before main).
inline const VANTA_CLK_DOMAIN_CTRL_s kClockStateAtLoad = _VantaClkDomainCtrl;

}  // namespace clock_test

// The clock state is the program's global state: each test starts from it as loaded and
// leaves it so for the tests of other drivers.
class ClockTest : public SimTest {
protected:
    void SetUp() override
    {
        SimTest::SetUp();
        RestoreClockState();
    }

    void TearDown() override { RestoreClockState(); }

    static void RestoreClockState()
    {
        _VantaClkDomainCtrl = clock_test::kClockStateAtLoad;
        VantaCpuCyclePerUs = 0;
        VantaCpuCyclePerMs = 0;
        PwcDelayMS = 0;
        RtcDelayMS = 0;
    }

    // Programs a PLL's control word and refreshes its stored output, as after a setter.
    static void SetPll(UINT8 PllIdx, uint32_t CtrlWord)
    {
        VantaCSL_PllSetCtrlReg(PllIdx, CtrlWord);
        _VantaClkDomainCtrl.PllOutClkFreq[PllIdx] = VantaRTSL_PllCalcFreq(PllIdx);
    }
};

#endif
