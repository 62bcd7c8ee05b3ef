// Standby: a wait for an interrupt with the peripheral PLLs gated and the core clock lowered
// (mode 0), or suspend-to-RAM (any other mode) through the sequence copied to on-chip RAM.
#include <string.h>

#include "VantaCSL_FIO.h"
#include "VantaCSL_GIC.h"
#include "VantaCSL_PLL.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_FIO.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_PWC.h"
#include "VantaSuspendStub.h"

#define STANDBY_CORE_CLK 396000000U
#define STANDBY_VDSP_CLK_GATED 0x400U
#define STANDBY_VDSP_CLK_RUNNING 0xffffU
#define STANDBY_GIC_ENABLE_WORDS 16U

static void StandbyCallHook(VANTA_PLL_STANDBY_HOOK_f Hook)
{
    if (Hook != NULL) {
        Hook();
    }
}

// The PLLs that standby sets to their reference and gates; the core, Cortex, DRAM and HDMI
// PLLs keep running.
static bool StandbyGatesPll(UINT8 PllIdx)
{
    switch (PllIdx) {
    case VANTA_PLL_CORE:
    case VANTA_PLL_CORTEX:
    case VANTA_PLL_DDR:
    case VANTA_PLL_HDMI:
    case VANTA_PLL_HDMI2: return false;
    default: return true;
    }
}

// Bypass, PowerDown and ForcePllBypass together: the PLL gated (On 1) or running (On 0).
static void StandbyGatePll(UINT8 PllIdx, UINT32 On)
{
    VANTA_PLL_CTRL_REG_u Ctrl;
    VantaCSL_PllGetCtrlReg(PllIdx, &Ctrl.Data);
    Ctrl.Bits.Bypass = On;
    Ctrl.Bits.PowerDown = On;
    Ctrl.Bits.ForcePllBypass = On;
    VantaCSL_PllSetCtrlReg(PllIdx, Ctrl.Data);
}

static void StandbyCopyStub(void)
{
    volatile UINT64* pDst = VantaAddr<volatile UINT64>(VANTA_SUSPEND_STUB_ADDR);
    for (UINT32 i = 0; i < VANTA_SUSPEND_STUB_SIZE / sizeof(UINT64); i++) {
        UINT64 Word;
        memcpy(&Word, &SuspendToRamStub[i * sizeof(UINT64)], sizeof(Word));
        pDst[i] = Word;
    }
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
}

// The next start is a warm boot into the images still in DRAM, which self-refresh keeps.
[[noreturn]] static void StandbySuspendToRam(VANTA_PLL_STANDBY_HOOK_f PreHook)
{
    StandbyCallHook(PreHook);
    VantaRTSL_GicIntGlobalDisable();
    BldSetWarmBootMagic();
    VantaRTSL_PwcSetPowerDown(1U);

    VantaRTSL_FioReset();
    VANTA_FIO_CTRL_REG_u Ctrl = VantaReg_Read(&_pVantaFIO_Reg->Ctrl);
    Ctrl.Bits.RandomReadMode = 1;
    VantaReg_Write(&_pVantaFIO_Reg->Ctrl, Ctrl);

    StandbyCopyStub();
    VantaRTSL_CacheCleanEntireDataCache();
    // The stub is fetched as instructions: no stale copy of its lines may stay in the
    // instruction cache, and the fetch must not start before the invalidation is done.
    VantaPort_CacheOp(VANTA_CACHE_IC_IALLU, 0);
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
    VantaPort_Barrier(VANTA_BARRIER_ISB);
    VantaPort_Jump(VANTA_JUMP_ONCHIP_STUB, VANTA_SUSPEND_STUB_ADDR);
}

// The enable registers are write-one: set-enable restores the lines that were on, and
// clear-enable turns off again those that were off (the PreHook may have enabled them).
static void StandbyRestoreIntEnables(const UINT32* pEnabled)
{
    for (UINT32 n = 0; n < STANDBY_GIC_ENABLE_WORDS; n++) {
        VantaReg_WriteData(&_pVantaGIC_DistReg->IntClearEnable[n], ~pEnabled[n]);
        VantaReg_WriteData(&_pVantaGIC_DistReg->IntSetEnable[n], pEnabled[n]);
    }
}

static int StandbyWaitForInterrupt(VANTA_PLL_STANDBY_HOOK_f PreHook, VANTA_PLL_STANDBY_HOOK_f PostHook)
{
    UINT32 Enabled[STANDBY_GIC_ENABLE_WORDS];
    VANTA_INT_ISR_f Isr[VANTA_NUM_INTERRUPT];
    float Freq[VANTA_NUM_PLL];

    VantaRTSL_GicIntGlobalDisable();
    for (UINT32 n = 0; n < STANDBY_GIC_ENABLE_WORDS; n++) {
        Enabled[n] = VantaReg_ReadData(&_pVantaGIC_DistReg->IntSetEnable[n]);
        VantaReg_WriteData(&_pVantaGIC_DistReg->IntClearEnable[n], 0xffffffffU);
    }
    VantaRTSL_GicIntGlobalEnable();
    for (UINT32 Id = 0; Id < VANTA_NUM_INTERRUPT; Id++) {
        Isr[Id] = VantaRTSL_GicGetISR(static_cast<VANTA_INT_ID_e>(Id));
    }
    StandbyCallHook(PreHook);

    for (UINT8 i = 0; i < VANTA_NUM_PLL; i++) {
        Freq[i] = static_cast<float>(_VantaPllGetClkFreqTable[i]());
        if (StandbyGatesPll(i) && Freq[i] != 0.0f) {
            _VantaPllSetClkFreqTable[i](_VantaClkDomainCtrl.PllRefFreq[i]);
            StandbyGatePll(i, 1U);
        }
    }
    if (Freq[VANTA_PLL_CORE] > static_cast<float>(STANDBY_CORE_CLK)) {
        VantaRTSL_PllSetCoreClk(STANDBY_CORE_CLK);
    }

    VantaReg_WriteData(&_pVantaRCT_Reg->VdspClkCtrl, STANDBY_VDSP_CLK_GATED);
    VantaPort_Barrier(VANTA_BARRIER_DSB_SY);
    VantaPort_WaitForInterrupt();
    VantaReg_WriteData(&_pVantaRCT_Reg->VdspClkCtrl, STANDBY_VDSP_CLK_RUNNING);

    VantaRTSL_PllSetCoreClk(VantaFloatToU32(Freq[VANTA_PLL_CORE]));
    for (UINT8 i = 0; i < VANTA_NUM_PLL; i++) {
        if (StandbyGatesPll(i) && Freq[i] != 0.0f) {
            StandbyGatePll(i, 0U);
            _VantaPllSetClkFreqTable[i](VantaFloatToU32(Freq[i]));
        }
    }
    StandbyCallHook(PostHook);

    VantaRTSL_GicIntGlobalDisable();
    for (UINT32 Id = 0; Id < VANTA_NUM_INTERRUPT; Id++) {
        VantaRTSL_GicSetISR(static_cast<VANTA_INT_ID_e>(Id), Isr[Id]);
    }
    StandbyRestoreIntEnables(Enabled);
    VantaRTSL_GicIntGlobalEnable();
    return 0;
}

int VantaRTSL_PllStandby(UINT32 Mode, VANTA_PLL_STANDBY_HOOK_f PreHook, VANTA_PLL_STANDBY_HOOK_f PostHook)
{
    if (Mode == VANTA_PLL_STANDBY_WFI) {
        return StandbyWaitForInterrupt(PreHook, PostHook);
    }
    StandbySuspendToRam(PreHook);
}
