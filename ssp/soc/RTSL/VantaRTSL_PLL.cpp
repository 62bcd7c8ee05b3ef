// Clock state, PLL output calculation, clock initialisation, the core, bus, Cortex, DRAM and
// iDSP clock getters and the cycle counts derived from the Cortex clock.
#include "VantaCSL_PLL_Load.h"
#include "VantaCSL_PWC.h"
#include "VantaCSL_RTC.h"
#include "VantaRTSL_DRAMC.h"
#include "VantaRTSL_GenericTimer.h"
#include "VantaRTSL_PLL_Internal.h"

// Keeps the bootloader's picture of the clock tree: registers are turned into PLL output
// frequencies, and the bus, DRAM, iDSP and delay timings are derived from those. The state lives
// in _VantaClkDomainCtrl, where a calculation routine first settles the PLL's reference, if it is
// selectable, and then has the output stored. The clock getters mostly shift or divide the stored
// outputs, so they are only as fresh as the last calculation. Initialisation therefore writes the
// PLL modes and dividers first, recalculates the outputs next, and updates the Cortex-based cycle
// counts last.
#define VANTA_PLL_DEFAULT_REF_FREQ 24000000U

VANTA_CLK_DOMAIN_CTRL_s _VantaClkDomainCtrl = {
    VANTA_PLL_DEFAULT_REF_FREQ,
    {VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ,
     VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ,
     VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ, VANTA_PLL_DEFAULT_REF_FREQ},
    {0, 0, 0, 0, VANTA_PLL_EXT_SPCLK_C0},
    {},
    {},
};

// Both counts stay 0 until the setters below run, normally through
// VantaRTSL_PllResetAllCortexPllDividedClks.
UINT32 VantaCpuCyclePerUs = 0;
UINT32 VantaCpuCyclePerMs = 0;

// ---- Output calculation --------------------------------------------------------------------

static bool PllIsHdmi(UINT8 PllIdx)
{
    return PllIdx == VANTA_PLL_HDMI || PllIdx == VANTA_PLL_HDMI2;
}

// The output is reference * (Sdiv + 1) * multiplier / (pre-scaler + 1) / (Sout + 1), since the
// register fields hold one less than their factor. With a 24 MHz reference, Sdiv 0, IntProg 49,
// pre-scaler 0 and Sout 1, the VCO is 1200 MHz and the output 600 MHz. An index out of range gives
// 0.
float VantaRTSL_PllCalcFreq(UINT8 PllIdx)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return 0.0f;
    }
    VANTA_PLL_CTRL_REGS_VAL_s Regs = {};
    VantaCSL_PllGetRegsVal(PllIdx, &Regs);
    VANTA_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = Regs.CtrlReg;
    UINT32 RefFreq = _VantaClkDomainCtrl.PllRefFreq[PllIdx];

    // Reset and power-down are tested before bypass, so they give 0 even with the bypass bit set.
    // These early returns leave the stored VCO frequency as it was.
    if (Ctrl.Bits.ForcePllReset != 0U || Ctrl.Bits.PowerDown != 0U) {
        return 0.0f;
    }
    if (Ctrl.Bits.Bypass != 0U) {
        return static_cast<float>(RefFreq);
    }

    // The base is a 32-bit product, as the hardware's reference path computes it.
    double Base = static_cast<double>(static_cast<UINT32>(RefFreq * (Ctrl.Bits.Sdiv + 1U)));
    double Mult = static_cast<double>(Ctrl.Bits.IntProg + 1U);
    if (Ctrl.Bits.FractionalMode != 0U && Regs.FractionReg != 0U) {
        // The fraction is a signed 32-bit value over 2^32, from -0.5 to just under +0.5. With
        // IntProg 49, 0x40000000 gives 50.25, while 0x80000000 gives 49.5 and not 50.5.
        Mult += static_cast<double>(static_cast<INT32>(Regs.FractionReg)) / 4294967296.0;
    }
    VANTA_PLL_DIVIDER_4BIT_REG_u PreScaler;
    PreScaler.Data = Regs.PreScalerReg;
    double Vco = Mult * Base / static_cast<double>(PreScaler.Bits.Divider + 1U);
    double Out;

    // The two doubling bits are independent, so both together multiply the VCO by 4. They are
    // applied before the VCO is stored, so the stored value includes them.
    if (PllIsHdmi(PllIdx)) {
        if ((Regs.Ctrl2Reg & VANTA_PLL_CTRL2_HDMI_VCO_DOUBLE1) != 0U) {
            Vco *= 2.0;
        }
        if ((Regs.Ctrl2Reg & VANTA_PLL_CTRL2_HDMI_VCO_DOUBLE2) != 0U) {
            Vco *= 2.0;
        }
        _VantaClkDomainCtrl.fPllVcoFreq[PllIdx] = static_cast<float>(Vco);
        // The bypass skips the halving as well as the Sout divider. Without it both can apply:
        // halving with Sout 1 divides the VCO by 4.
        if ((Regs.Ctrl2Reg & VANTA_PLL_CTRL2_HDMI_SOUT_BYPASS) != 0U) {
            Out = Vco;
        } else {
            Out = ((Regs.Ctrl2Reg & VANTA_PLL_CTRL2_HDMI_OUT_HALVE) != 0U) ? (Vco / 2.0) : Vco;
            Out /= static_cast<double>(Ctrl.Bits.Sout + 1U);
        }
    } else {
        _VantaClkDomainCtrl.fPllVcoFreq[PllIdx] = static_cast<float>(Vco);
        Out = Vco / static_cast<double>(Ctrl.Bits.Sout + 1U);
    }
    // + 0.5 turns the getters' truncation into rounding to the nearest Hz.
    return static_cast<float>(Out + 0.5);
}

// A PLL whose reference is the oscillator or, by its Ctrl1 register, an external clock.
static void PllSelectRefFreq(UINT8 PllIdx, const volatile UINT32* pRefCtrl0, const volatile UINT32* pRefCtrl1)
{
    VANTA_PLL_REF_CLK_CTRL0_REG_u Ctrl0;
    Ctrl0.Data = VantaReg_ReadData(pRefCtrl0);
    if (Ctrl0.Bits.ClkRefSel == 0U) {
        _VantaClkDomainCtrl.PllRefFreq[PllIdx] = _VantaClkDomainCtrl.ClkRefFreq;
        return;
    }
    // Ctrl1 matters only once Ctrl0 has turned away from the oscillator. A source other than the
    // two handled here leaves the PLL's previous reference in place.
    VANTA_PLL_REF_CLK_CTRL1_REG_u Ctrl1;
    Ctrl1.Data = VantaReg_ReadData(pRefCtrl1);
    if (Ctrl1.Bits.ExtClkSrc == VANTA_PLL_EXT_CLK_SENSOR_INPUT) {
        _VantaClkDomainCtrl.PllRefFreq[PllIdx] = _VantaClkDomainCtrl.ExtClkConfig.ExtSensorInputClkFreq;
    } else if (Ctrl1.Bits.ExtClkSrc == VANTA_PLL_EXT_CLK_MUXED_LVDS_SPCLK) {
        _VantaClkDomainCtrl.PllRefFreq[PllIdx] = _VantaClkDomainCtrl.ExtClkConfig.ExtMuxLvdsSpclkClkFreq;
    }
}

static bool HdmiPllCascaded(void)
{
    VANTA_HDMI_CLK_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->HdmiClkSelect);
    return Select.Bits.PllCascade != 0U;
}

// Works out the HDMI PHY reference from the select registers and also stores it as the HDMI PLL's
// reference, even when the caller wants it for HDMI2. An external source other than the two known
// ones counts as 0.
UINT32 PLL_GetHdmiPhyRefFreq(void)
{
    VANTA_HDMI_CLK_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->HdmiClkSelect);
    UINT32 RefFreq;
    if (Select.Bits.RefClkSel != 0U) {
        VANTA_PLL_REF_CLK_CTRL0_REG_u Ctrl0;
        Ctrl0.Data = VantaReg_ReadData(&_pVantaRCT_Reg->VoutTvRefClkCtrl0);
        UINT32 Source = 0;
        if (Ctrl0.Bits.ClkRefSel == 0U) {
            Source = _VantaClkDomainCtrl.ClkRefFreq;
        } else {
            VANTA_PLL_REF_CLK_CTRL1_REG_u Ctrl1;
            Ctrl1.Data = VantaReg_ReadData(&_pVantaRCT_Reg->VoutTvRefClkCtrl1);
            if (Ctrl1.Bits.ExtClkSrc == VANTA_PLL_EXT_CLK_SENSOR_INPUT) {
                Source = _VantaClkDomainCtrl.ExtClkConfig.ExtSensorInputClkFreq;
            } else if (Ctrl1.Bits.ExtClkSrc == VANTA_PLL_EXT_CLK_MUXED_LVDS_SPCLK) {
                Source = _VantaClkDomainCtrl.ExtClkConfig.ExtMuxLvdsSpclkClkFreq;
            }
        }
        RefFreq = Source / PllDivisor4Bit(&_pVantaRCT_Reg->HdmiPhyPrescaler);
    } else {
        RefFreq = _VantaClkDomainCtrl.ClkRefFreq;
        // The two OscSelect bits act one after the other. From 24 MHz, bit 0 with RefClk48mSelect
        // 1 gives 48 MHz, bit 1 alone gives 12 MHz, and both together give 24 MHz again.
        if ((Select.Bits.OscSelect & 1U) != 0U) {
            VANTA_SYS_CONFIG_REG_u RawSysConfig;
            RawSysConfig.Data = VantaReg_ReadData(&_pVantaRCT_Reg->RawSysConfig);
            RefFreq *= RawSysConfig.Bits.RefClk48mSelect + 1U;
        }
        if ((Select.Bits.OscSelect & 2U) != 0U) {
            RefFreq >>= 1;
        }
    }
    _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI] = RefFreq;
    return RefFreq;
}

void PLL_CalcAudioPllOutFreq(void)
{
    PllSelectRefFreq(VANTA_PLL_AUDIO, &_pVantaRCT_Reg->AudioRefClkCtrl0, &_pVantaRCT_Reg->AudioRefClkCtrl1);
    PllStoreOutFreq(VANTA_PLL_AUDIO);
}

void PLL_CalcCorePllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_CORE);
}

void PLL_CalcCortexPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_CORTEX);
}

void PLL_CalcDdrPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_DDR);
}

void PLL_CalcEnetPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_ENET);
}

// In cascade mode the HDMI PLL runs from the HDMI2 output as last stored, otherwise HDMI2
// runs from the HDMI output.
void PLL_CalcHdmiPllOutFreq(void)
{
    if (HdmiPllCascaded()) {
        _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI] = PllOutFreq(VANTA_PLL_HDMI2);
    } else {
        PLL_GetHdmiPhyRefFreq();
    }
    PllStoreOutFreq(VANTA_PLL_HDMI);
}

// The mirror of the HDMI case: outside cascade mode the HDMI output must already be stored, while
// in cascade mode this PLL takes the PHY reference directly.
void PLL_CalcHdmi2PllOutFreq(void)
{
    if (!HdmiPllCascaded()) {
        _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI2] = PllOutFreq(VANTA_PLL_HDMI);
    } else {
        _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_HDMI2] = PLL_GetHdmiPhyRefFreq();
    }
    PllStoreOutFreq(VANTA_PLL_HDMI2);
}

void PLL_CalcIdspPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_IDSP);
}

void PLL_CalcSdPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_SD);
}

void PLL_CalcSensorPllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_SENSOR);
}

void PLL_CalcSensor2PllOutFreq(void)
{
    PllStoreOutFreq(VANTA_PLL_SENSOR2);
}

void PLL_CalcVideo2PllOutFreq(void)
{
    PllSelectRefFreq(VANTA_PLL_VIDEO2, &_pVantaRCT_Reg->VoutLcdRefClkCtrl0, &_pVantaRCT_Reg->VoutLcdRefClkCtrl1);
    PllStoreOutFreq(VANTA_PLL_VIDEO2);
}

const VANTA_PLL_CALC_OUT_FREQ_f _VantaPllGetPllOutFreqTable[VANTA_NUM_PLL] = {
    PLL_CalcAudioPllOutFreq, PLL_CalcCorePllOutFreq,   PLL_CalcCortexPllOutFreq,  PLL_CalcDdrPllOutFreq,
    PLL_CalcEnetPllOutFreq,  PLL_CalcHdmiPllOutFreq,   PLL_CalcHdmi2PllOutFreq,   PLL_CalcIdspPllOutFreq,
    PLL_CalcSdPllOutFreq,    PLL_CalcSensorPllOutFreq, PLL_CalcSensor2PllOutFreq, PLL_CalcVideo2PllOutFreq,
};

// ---- Reference, external clocks and initialisation -----------------------------------------

int VantaRTSL_PllSetClkRef(UINT32 RefFreq)
{
    // A new oscillator frequency overwrites every PLL's reference, external ones included. The
    // calculation pass below then selects the audio, video2 and HDMI references again from the
    // registers.
    if (RefFreq != _VantaClkDomainCtrl.ClkRefFreq) {
        _VantaClkDomainCtrl.ClkRefFreq = RefFreq;
        for (UINT32 i = 0; i < VANTA_NUM_PLL; i++) {
            _VantaClkDomainCtrl.PllRefFreq[i] = RefFreq;
        }
    }
    // Runs even when the reference is unchanged, because the PLL registers may have been changed
    // since the last pass.
    for (UINT32 i = 0; i < VANTA_NUM_PLL; i++) {
        _VantaPllGetPllOutFreqTable[i]();
    }
    return 0;
}

int VantaRTSL_PllSetExtClkConfig(const VANTA_PLL_EXT_CLK_CONFIG_s* pExtClkConfig)
{
    // Only four special clocks exist; a larger select would shift the mux bit out of the word.
    if (pExtClkConfig == NULL || pExtClkConfig->SpclkMuxSelect > VANTA_PLL_EXT_SPCLK_C3) {
        return -1;
    }
    // The configuration is copied, so the caller's structure need not outlive the call. The mux
    // register takes one bit per clock: select 1 writes 2. Only the SD output is recalculated
    // here; PLLs that read the external frequencies pick them up at their next calculation.
    _VantaClkDomainCtrl.ExtClkConfig = *pExtClkConfig;
    VantaReg_WriteData(&_pVantaRCT_Reg->MuxedLvdsSpclk, 1U << pExtClkConfig->SpclkMuxSelect);
    PllStoreOutFreq(VANTA_PLL_SD);
    return 0;
}

// The result of the external clock step is ignored: with a null or refused configuration the
// previous one stays in force and initialisation goes on. The Ethernet PLL is in neither mode
// list, so its fractional mode is left alone.
int VantaRTSL_PllInit(UINT32 RefFreq, const VANTA_PLL_EXT_CLK_CONFIG_s* pExtClkConfig)
{
    static const UINT8 kIntegerModePlls[] = {VANTA_PLL_CORTEX, VANTA_PLL_CORE, VANTA_PLL_DDR, VANTA_PLL_IDSP,
                                             VANTA_PLL_SD};
    static const UINT8 kFractionalModePlls[] = {VANTA_PLL_AUDIO, VANTA_PLL_SENSOR2, VANTA_PLL_SENSOR,
                                                VANTA_PLL_HDMI2, VANTA_PLL_HDMI,    VANTA_PLL_VIDEO2};

    (void)VantaRTSL_PllSetExtClkConfig(pExtClkConfig);
    VantaRTSL_DramcInit();

    for (UINT8 PllIdx : kIntegerModePlls) {
        VantaCSL_PllSetFractionalMode(PllIdx, 0);
    }

    // The iDSP PLL starts with undivided VCO and output and no post-scaler.
    VANTA_PLL_CTRL_REG_u Ctrl;
    VantaCSL_PllGetCtrlReg(VANTA_PLL_IDSP, &Ctrl.Data);
    Ctrl.Bits.Sdiv = 0;
    VantaCSL_PllSetCtrlReg(VANTA_PLL_IDSP, Ctrl.Data);
    // The register is read again after the Sdiv write, so that Sout is changed in a separate write
    // based on the register's current contents.
    VantaCSL_PllGetCtrlReg(VANTA_PLL_IDSP, &Ctrl.Data);
    Ctrl.Bits.Sout = 0;
    VantaCSL_PllSetCtrlReg(VANTA_PLL_IDSP, Ctrl.Data);
    VANTA_PLL_DIVIDER_4BIT_REG_u PostScaler;
    PostScaler.Data = VantaReg_ReadData(&_pVantaRCT_Reg->IdspPllPostscaler);
    PostScaler.Bits.Divider = 0;
    VantaReg_WriteData(&_pVantaRCT_Reg->IdspPllPostscaler, PostScaler.Data);

    for (UINT8 PllIdx : kFractionalModePlls) {
        VantaCSL_PllSetFractionalMode(PllIdx, 1);
    }

    // Has to follow the mode and divider writes above, since it calculates the outputs from those
    // registers. The next call in turn needs the Cortex output stored here.
    VantaRTSL_PllSetClkRef(RefFreq);
    VantaRTSL_PllResetAllCortexPllDividedClks();
    return 0;
}

// ---- Core, bus, Cortex, DRAM and iDSP clocks -----------------------------------------------

UINT32 VantaRTSL_PllGetCoreClk(void)
{
    // The core, AHB and APB clocks are fixed fractions of one PLL: a core PLL output of 1008 MHz
    // gives 504, 252 and 126 MHz.
    return PllOutFreq(VANTA_PLL_CORE) >> 1;
}

UINT32 VantaRTSL_PllGetAhbClk(void)
{
    return PllOutFreq(VANTA_PLL_CORE) >> 2;
}

UINT32 VantaRTSL_PllGetApbClk(void)
{
    return PllOutFreq(VANTA_PLL_CORE) >> 3;
}

// The source select is read on each call, so a switch to the oscillator shows at once, whereas the
// PLL frequency is the one last stored.
UINT32 VantaRTSL_PllGetCortexClk(void)
{
    VANTA_PLL_CLK_SRC_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->CortexClkSrcSelect);
    if ((Select.Bits.ClkSrc & 1U) != 0U) {
        return _VantaClkDomainCtrl.ClkRefFreq;
    }
    return PllOutFreq(VANTA_PLL_CORTEX);
}

UINT32 VantaRTSL_PllGetDdrClk(void)
{
    return PllOutFreq(VANTA_PLL_DDR) >> 1;
}

UINT32 VantaRTSL_PllGetIdspClk(void)
{
    // The post-scaler is read live and divides the stored PLL output, so changing it needs no
    // recalculation.
    return PllOutFreq(VANTA_PLL_IDSP) / PllDivisor4Bit(&_pVantaRCT_Reg->IdspPllPostscaler);
}

// ---- Cycle counts --------------------------------------------------------------------------

void VantaRTSL_PllSetNumCpuCycleUs(UINT32 Frequency)
{
    // The division truncates: 24 MHz gives 24 cycles, 1.5 MHz gives 1, and anything below 1 MHz
    // gives 0.
    VantaCpuCyclePerUs = Frequency / 1000000U;
}

void VantaRTSL_PllSetNumCpuCycleMs(UINT32 Frequency)
{
    VantaCpuCyclePerMs = Frequency / 1000U;
}

UINT32 VantaRTSL_PllGetNumCpuCycleUs(void)
{
    return VantaCpuCyclePerUs;
}

// Passes the current Cortex clock on to everything timed by it. Call it after the clock source or
// the stored Cortex PLL output has changed; it does not recalculate the PLL itself, so an outdated
// output would carry over into the delays and cycle counts.
int VantaRTSL_PllResetAllCortexPllDividedClks(void)
{
    UINT32 CortexClk = VantaRTSL_PllGetCortexClk();
    VantaCSL_PwcSetDelayTime(CortexClk);
    VantaCSL_RtcSetDelayTime(CortexClk);
    VantaRTSL_PllSetNumCpuCycleUs(CortexClk);
    VantaRTSL_PllSetNumCpuCycleMs(CortexClk);
    // Comes last, when both cycle counts already match the new clock.
    VantaRTSL_GenericTimerHandleCortexFreqChange();
    return 0;
}
