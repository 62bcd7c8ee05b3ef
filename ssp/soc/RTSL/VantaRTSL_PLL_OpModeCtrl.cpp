// Core, Cortex and iDSP clock setters, the operating mode {core, iDSP} and the core-clock
// change propagation to the drivers clocked from the core PLL.
#include "VantaNAND.h"
#include "VantaRTSL_PLL_Internal.h"
#include "VantaRTSL_PWM.h"
#include "VantaRTSL_Timer.h"
#include "VantaRTSL_WDT.h"
#include "VantaSpiNOR.h"

#define VANTA_PLL_MAX_TARGET_FREQ 1250000000U
// From this core clock up the peripherals leave the core clock mode (SysConfig mode bits).
#define VANTA_PLL_CORE_HIGH_FREQ 450000000U

static UINT32 PllLimitTarget(UINT32 Frequency)
{
    return (Frequency > VANTA_PLL_MAX_TARGET_FREQ) ? VANTA_PLL_MAX_TARGET_FREQ : Frequency;
}

// The core PLL ramp, finished on the target when an integer setting reaches it exactly (the
// ramp's own last step can end up to two reference steps low).
static void PllRampCore(UINT32 PllTarget)
{
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORE, PllTarget);
    PLL_StepOntoExactFreq(VANTA_PLL_CORE, PllTarget);
    PllStoreOutFreq(VANTA_PLL_CORE);
}

static void PllSetPeripheralClkMode(UINT32 On)
{
    VANTA_SYS_CONFIG_REG_u SysConfig;
    SysConfig.Data = VantaReg_ReadData(&_pVantaRCT_Reg->SysConfig);
    SysConfig.Bits.PeripheralClkMode = On;
    VantaReg_WriteData(&_pVantaRCT_Reg->SysConfig, SysConfig.Data);
}

static void PllSetOrcClkMode(UINT32 On)
{
    VANTA_SYS_CONFIG_REG_u SysConfig;
    SysConfig.Data = VantaReg_ReadData(&_pVantaRCT_Reg->SysConfig);
    SysConfig.Bits.OrcClkMode = On;
    VantaReg_WriteData(&_pVantaRCT_Reg->SysConfig, SysConfig.Data);
}

// The core clock is half the core PLL output. The SysConfig mode bits change before a ramp
// into the high range and after a ramp below it.
int VantaRTSL_PllSetCoreClk(UINT32 Frequency)
{
    UINT32 PllTarget = 2U * PllLimitTarget(Frequency);
    UINT32 OldCoreClk = VantaRTSL_PllGetCoreClk();

    if (Frequency >= VANTA_PLL_CORE_HIGH_FREQ) {
        PllSetPeripheralClkMode(0);
        PllSetOrcClkMode(1);
        PllRampCore(PllTarget);
    } else {
        PllRampCore(PllTarget);
        PllSetPeripheralClkMode(1);
        PllSetOrcClkMode(0);
    }

    if (VantaRTSL_PllGetCoreClk() != OldCoreClk) {
        VantaRTSL_PllResetAllCorePllDividedClks();
    }
    return 0;
}

int VantaRTSL_PllSetCortexClk(UINT32 Frequency)
{
    UINT32 OldCortexClk = VantaRTSL_PllGetCortexClk();
    VantaRTSL_PllAdjFreq(VANTA_PLL_CORTEX, PllLimitTarget(Frequency));
    PllStoreOutFreq(VANTA_PLL_CORTEX);
    if (VantaRTSL_PllGetCortexClk() != OldCortexClk) {
        VantaRTSL_PllResetAllCortexPllDividedClks();
    }
    return 0;
}

int VantaRTSL_PllSetIdspClk(UINT32 Frequency)
{
    VantaRTSL_PllAdjFreq(VANTA_PLL_IDSP, PllLimitTarget(Frequency));
    // 84 MHz = 24 MHz x 35 / 10, which the ramp's equal dividers cannot reach exactly.
    if (Frequency == 84000000U) {
        VANTA_PLL_CTRL_REG_u Ctrl;
        VantaCSL_PllGetCtrlReg(VANTA_PLL_IDSP, &Ctrl.Data);
        Ctrl.Bits.IntProg = 34;
        Ctrl.Bits.Sdiv = 0;
        Ctrl.Bits.Sout = 9;
        VantaCSL_PllUpdateCtrlReg(VANTA_PLL_IDSP, Ctrl.Data);
        VantaPort_SpinLoop(VantaCpuCyclePerUs);
    }
    PllStoreOutFreq(VANTA_PLL_IDSP);
    return 0;
}

// iDSP first, core second; a clock already at its value is left alone.
int VantaRTSL_PllSetOpMode(const VANTA_PLL_OP_MODE_s* pOpMode)
{
    if (pOpMode == NULL) {
        return -1;
    }
    if (pOpMode->IdspClk != VantaRTSL_PllGetIdspClk()) {
        VantaRTSL_PllSetIdspClk(pOpMode->IdspClk);
    }
    if (pOpMode->CoreClk != VantaRTSL_PllGetCoreClk()) {
        VantaRTSL_PllSetCoreClk(pOpMode->CoreClk);
    }
    return 0;
}

int VantaRTSL_PllResetAllCorePllDividedClks(void)
{
    VantaNAND_HandleCoreFreqChange();
    VantaSpiNOR_HandleCoreFreqChange();
    VantaRTSL_TimerHandleCoreFreqChange();
    VantaRTSL_PwmHandleCoreFreqChange();
    VantaRTSL_WdtHandleCoreFreqChange();
    return 0;
}
