// Clock setters of the fractional-mode PLLs (audio, Ethernet, sensor, sensor2, LCD video) and
// the Vin0 and SoPip dividers behind the sensor and Ethernet PLLs.
#include "VantaCSL_PLL_Load.h"
#include "VantaRTSL_PLL_Frac.h"
#include "VantaRTSL_PLL_Internal.h"

#define PLL_AUDIO_PRESCALED_REF_LIMIT 100000000U
#define PLL_AUDIO_PRESCALER_INPUT_LIMIT 1599999999U
#define PLL_AUDIO_PRESCALER_MAX 15U
#define PLL_SENSOR_MIN_OUT 200000000U

int VantaRTSL_PllSetAudioClk(UINT32 Frequency)
{
    UINT32 RefDiv =
        _VantaClkDomainCtrl.PllRefFreq[VANTA_PLL_AUDIO] / PllDivisor4Bit(&_pVantaRCT_Reg->AudioPllPrescaler);
    if (RefDiv > PLL_AUDIO_PRESCALED_REF_LIMIT) {
        UINT32 Divider = (RefDiv <= PLL_AUDIO_PRESCALER_INPUT_LIMIT) ? (RefDiv / PLL_AUDIO_PRESCALED_REF_LIMIT)
                                                                     : PLL_AUDIO_PRESCALER_MAX;
        VantaCSL_PllSetPreScaler(VANTA_PLL_AUDIO, Divider);
    }
    VantaCSL_PllSetFractionalMode(VANTA_PLL_AUDIO, 1U);
    VantaRTSL_PllSetFreq(VANTA_PLL_AUDIO, Frequency);
    PLL_CalcAudioPllOutFreq();
    return 0;
}

int VantaRTSL_PllSetEnetClk(UINT32 Frequency)
{
    VantaCSL_PllSetFractionalMode(VANTA_PLL_ENET, 1U);
    VantaRTSL_PllSetFreq(VANTA_PLL_ENET, Frequency);
    PllStoreOutFreq(VANTA_PLL_ENET);
    VantaRTSL_PllSetSoPipClk(Frequency);
    return 0;
}

// Parked, the PLL is bypassed and passes its reference through.
static void PllParkSensor(void)
{
    VANTA_PLL_CTRL_REG_u Ctrl;
    VantaCSL_PllGetCtrlReg(VANTA_PLL_SENSOR, &Ctrl.Data);
    Ctrl.Bits.Bypass = 1;
    Ctrl.Bits.PowerDown = 1;
    Ctrl.Bits.ForcePllBypass = 1;
    VantaCSL_PllSetCtrlReg(VANTA_PLL_SENSOR, Ctrl.Data);
    VantaCSL_PllSetPreScaler(VANTA_PLL_SENSOR, 0U);
    VantaCSL_PllSetPostScaler(VANTA_PLL_SENSOR, 0U);
    _VantaClkDomainCtrl.PllOutClkFreq[VANTA_PLL_SENSOR] = static_cast<float>(_VantaClkDomainCtrl.ClkRefFreq);
}

int VantaRTSL_PllSetSensorClk(UINT32 Frequency)
{
    if (Frequency == VANTA_PLL_SENSOR_CLK_PARK) {
        PllParkSensor();
        return 0;
    }
    // The smallest post-scaler divisor that keeps the PLL at 200 MHz or more.
    VantaCSL_PllSetPostScaler(VANTA_PLL_SENSOR, VantaDivU32(Frequency + (PLL_SENSOR_MIN_OUT - 1U), Frequency) - 1U);
    VantaCSL_PllSetFractionalMode(VANTA_PLL_SENSOR, 1U);
    VantaRTSL_PllSetFreq(VANTA_PLL_SENSOR, Frequency);
    PllStoreOutFreq(VANTA_PLL_SENSOR);
    VantaRTSL_PllSetVin0Clk(Frequency);
    return 0;
}

int VantaRTSL_PllSetSensor2Clk(UINT32 Frequency)
{
    VantaCSL_PllSetFractionalMode(VANTA_PLL_SENSOR2, 1U);
    VantaRTSL_PllSetFreq(VANTA_PLL_SENSOR2, Frequency);
    PllStoreOutFreq(VANTA_PLL_SENSOR2);
    return 0;
}

int VantaRTSL_PllSetVoutLcdClk(UINT32 Frequency)
{
    VantaCSL_PllSetFractionalMode(VANTA_PLL_VIDEO2, 1U);
    VantaCSL_PllSetPreScaler(VANTA_PLL_VIDEO2, 0U);
    VantaRTSL_PllSetFreq(VANTA_PLL_VIDEO2, Frequency);
    PLL_CalcVideo2PllOutFreq();
    return 0;
}

// A 4-bit divider behind a PLL: the truncated quotient of its input (getter x old divisor) and
// the wanted clock, written with a WriteEnable pulse when it changes. A quotient above 1 is
// computed a second time from fresh reads of the getter and the divider, on purpose.
static int PllSetDivider4Bit(VANTA_PLL_GET_CLK_FREQ_f GetClk, volatile UINT32* pDivider, UINT32 Frequency)
{
    UINT32 Old = PllDivisor4Bit(pDivider);
    UINT32 Divisor = VantaDivU32(GetClk() * Old, Frequency);
    Divisor = (Divisor > 1U) ? VantaDivU32(GetClk() * PllDivisor4Bit(pDivider), Frequency) : 1U;
    if (Divisor != Old) {
        VANTA_PLL_DIVIDER_4BIT_REG_u Reg = {};
        Reg.Bits.Divider = (Divisor - 1U) & 0xfU;
        VantaReg_WriteData(pDivider, Reg.Data);
        Reg.Bits.WriteEnable = 1;
        VantaReg_WriteData(pDivider, Reg.Data);
        Reg.Bits.WriteEnable = 0;
        VantaReg_WriteData(pDivider, Reg.Data);
    }
    return 0;
}

int VantaRTSL_PllSetVin0Clk(UINT32 Frequency)
{
    return PllSetDivider4Bit(VantaRTSL_PllGetVin0Clk, &_pVantaRCT_Reg->Vin0ClkDivider, Frequency);
}

int VantaRTSL_PllSetSoPipClk(UINT32 Frequency)
{
    return PllSetDivider4Bit(VantaRTSL_PllGetSoPipClk, &_pVantaRCT_Reg->SoPipClkDivider, Frequency);
}
