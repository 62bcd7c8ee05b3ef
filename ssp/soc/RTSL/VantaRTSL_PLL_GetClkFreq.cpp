// Peripheral clock getters: each peripheral's source select and divider applied to the clock
// state, and the per-PLL getter table. A divider field of 0 reports 0 Hz.
#include "VantaRTSL_PLL_Internal.h"

// Reports peripheral clocks in Hz by applying each source select and divider, read from the
// registers at call time, to the frequencies held in the shared clock state. It writes neither
// registers nor state, so a result is only as current as the PLL outputs last stored there. The
// 16-bit and 24-bit dividers go through VantaDivU32, while the 4-bit ones divide directly. Some
// getters chain through others, as with a PWM or UART clock taken from the Cortex clock.
enum {
    kPwmSrcApb = 0,
    kPwmSrcCortex = 1,
    kPwmSrcEnet = 2,
    kPwmSrcRef = 3,
};

// The numbering is this mux's own: the Ethernet PLL is 0 here but 2 in the PWM select, so the two
// enums cannot be swapped.
enum {
    kSpiNorSrcEnet = 0,
    kSpiNorSrcCore = 1,
    kSpiNorSrcSpi0 = 2,
    kSpiNorSrcRef = 3,
};

UINT32 VantaRTSL_PllGetPwmClk(void)
{
    UINT32 Source;
    switch (PllClkSrc(&_pVantaRCT_Reg->PwmClkSrcSelect)) {
    case kPwmSrcApb: Source = VantaRTSL_PllGetApbClk(); break;
    case kPwmSrcCortex: Source = VantaRTSL_PllGetCortexClk(); break;
    case kPwmSrcEnet: Source = PllOutFreq(VANTA_PLL_ENET); break;
    case kPwmSrcRef:
    default: Source = _VantaClkDomainCtrl.ClkRefFreq; break;
    }
    return VantaDivU32(Source, PllDivisor24Bit(&_pVantaRCT_Reg->PwmClkDivider));
}

// SD0 and SD1 divide the same PLL output separately, so reprogramming the SD PLL moves both
// clocks, while a divider change moves just one.
UINT32 VantaRTSL_PllGetSd0Clk(void)
{
    return VantaDivU32(PllOutFreq(VANTA_PLL_SD), PllDivisor16Bit(&_pVantaRCT_Reg->Sd0ClkDivider));
}

UINT32 VantaRTSL_PllGetSd1Clk(void)
{
    return VantaDivU32(PllOutFreq(VANTA_PLL_SD), PllDivisor16Bit(&_pVantaRCT_Reg->Sd1ClkDivider));
}

// SPI0's clock: the core PLL output when selected, else none.
static UINT32 PllGetSpi0Clk(void)
{
    // Any select other than 1 makes the dividend 0, and the SPI NOR getter then reports 0 Hz too
    // when SPI0 is its source.
    UINT32 Source = (PllClkSrc(&_pVantaRCT_Reg->Spi0RefClkSelect) == 1U) ? PllOutFreq(VANTA_PLL_CORE) : 0U;
    return VantaDivU32(Source, PllDivisor24Bit(&_pVantaRCT_Reg->Spi0ClkDivider));
}

UINT32 VantaRTSL_PllGetSpiNorClk(void)
{
    UINT32 Source;
    switch (PllClkSrc(&_pVantaRCT_Reg->Spi2RefClkSelect)) {
    case kSpiNorSrcEnet: Source = PllOutFreq(VANTA_PLL_ENET); break;
    case kSpiNorSrcCore: Source = PllOutFreq(VANTA_PLL_CORE); break;
    case kSpiNorSrcSpi0: Source = PllGetSpi0Clk(); break;
    case kSpiNorSrcRef:
    default: Source = _VantaClkDomainCtrl.ClkRefFreq; break;
    }
    return VantaDivU32(Source, PllDivisor24Bit(&_pVantaRCT_Reg->Spi2ClkDivider));
}

static UINT32 PllGetUartClk(const volatile UINT32* pSrcSelect, const volatile UINT32* pDivider)
{
    UINT32 Source;
    switch (PllClkSrc(pSrcSelect)) {
    case VANTA_PLL_UART_CLK_REF: Source = _VantaClkDomainCtrl.ClkRefFreq; break;
    case VANTA_PLL_UART_CLK_CORTEX: Source = VantaRTSL_PllGetCortexClk(); break;
    case VANTA_PLL_UART_CLK_ENET: Source = PllOutFreq(VANTA_PLL_ENET); break;
    default:  // source 2 carries no clock
        Source = 0;
        break;
    }
    return VantaDivU32(Source, PllDivisor24Bit(pDivider));
}

UINT32 VantaRTSL_PllGetUart0Clk(void)
{
    return PllGetUartClk(&_pVantaRCT_Reg->Uart0ClkSrcSelect, &_pVantaRCT_Reg->Uart0ClkDivider);
}

UINT32 VantaRTSL_PllGetUart1Clk(void)
{
    return PllGetUartClk(&_pVantaRCT_Reg->Uart1ClkSrcSelect, &_pVantaRCT_Reg->Uart1ClkDivider);
}

UINT32 VantaRTSL_PllGetUart2Clk(void)
{
    return PllGetUartClk(&_pVantaRCT_Reg->Uart2ClkSrcSelect, &_pVantaRCT_Reg->Uart2ClkDivider);
}

UINT32 VantaRTSL_PllGetAudioClk(void)
{
    VANTA_AUDIO_EXT_CLK_CTRL_REG_u ExtCtrl;
    ExtCtrl.Data = VantaReg_ReadData(&_pVantaRCT_Reg->AudioExtClkCtrl);
    if (ExtCtrl.Bits.AudioClkSrc != 0U) {
        // The configured external frequency is returned as it stands; the audio post-scaler
        // applies to the PLL path alone.
        return _VantaClkDomainCtrl.ExtClkConfig.ExtAudioClkFreq;
    }
    return PllOutFreq(VANTA_PLL_AUDIO) / PllDivisor4Bit(&_pVantaRCT_Reg->AudioPllPostscaler);
}

UINT32 VantaRTSL_PllGetEnetClk(void)
{
    return PllOutFreq(VANTA_PLL_ENET) / PllDivisor4Bit(&_pVantaRCT_Reg->EnetPllPostscaler);
}

UINT32 VantaRTSL_PllGetSensorClk(void)
{
    return PllOutFreq(VANTA_PLL_SENSOR) / PllDivisor4Bit(&_pVantaRCT_Reg->SensorPllPostscaler);
}

UINT32 VantaRTSL_PllGetSensor2Clk(void)
{
    return PllOutFreq(VANTA_PLL_SENSOR2);
}

// Vin0 divides the sensor PLL output directly, in parallel with SensorPllPostscaler.
// VantaRTSL_PllSetVin0Clk multiplies this result by the divisor to recover the PLL output, so both
// must keep using the same divider.
UINT32 VantaRTSL_PllGetVin0Clk(void)
{
    return PllOutFreq(VANTA_PLL_SENSOR) / PllDivisor4Bit(&_pVantaRCT_Reg->Vin0ClkDivider);
}

UINT32 VantaRTSL_PllGetSoPipClk(void)
{
    return PllOutFreq(VANTA_PLL_ENET) / PllDivisor4Bit(&_pVantaRCT_Reg->SoPipClkDivider);
}

// The TV clock is the HDMI PLL output, or the HDMI PHY clock (a tenth of the PLL the PHY
// takes), divided in single precision.
UINT32 VantaRTSL_PllGetVoutTvClk(void)
{
    VANTA_HDMI_CLK_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->HdmiClkSelect);
    if (Select.Bits.UsePhyClkVo == 0U) {
        return PllOutFreq(VANTA_PLL_HDMI);
    }
    UINT8 PhyPll = (Select.Bits.PhyPllSrcSel == 0U) ? VANTA_PLL_HDMI2 : VANTA_PLL_HDMI;
    // A 1485 MHz PLL gives about 148.5 MHz; floats of that size are 16 Hz apart, so the result
    // need not be exact to the hertz.
    return VantaFloatToU32(_VantaClkDomainCtrl.PllOutClkFreq[PhyPll] / 10.0f);
}

UINT32 VantaRTSL_PllGetVoutLcdClk(void)
{
    VANTA_VOUT_LCD_CLK_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->VoutLcdClkSelect);
    if (Select.Bits.ClkSrc != 0U) {
        return VantaRTSL_PllGetVoutTvClk();
    }
    return VantaDivU32(PllOutFreq(VANTA_PLL_VIDEO2), PllDivisor16Bit(&_pVantaRCT_Reg->VoutLcdPllPostscaler));
}

const VANTA_PLL_GET_CLK_FREQ_f _VantaPllGetClkFreqTable[VANTA_NUM_PLL] = {
    VantaRTSL_PllGetAudioClk, VantaRTSL_PllGetCoreClk,   VantaRTSL_PllGetCortexClk,  VantaRTSL_PllGetDdrClk,
    VantaRTSL_PllGetEnetClk,  VantaRTSL_PllGetVoutTvClk, VantaRTSL_PllGetVoutTvClk,  VantaRTSL_PllGetIdspClk,
    VantaRTSL_PllGetSd0Clk,   VantaRTSL_PllGetSensorClk, VantaRTSL_PllGetSensor2Clk, VantaRTSL_PllGetVoutLcdClk,
};
