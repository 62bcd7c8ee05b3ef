// Peripheral clock setters: they rewrite a divider or a source select of the RCT block and
// leave the clock state alone (the getters read dividers from the registers). Also the
// per-PLL setter table.
#include "VantaRTSL_PLL_Frac.h"
#include "VantaRTSL_PLL_Hdmi.h"
#include "VantaRTSL_PLL_Internal.h"

#define VANTA_PLL_DIVIDER_16BIT_MAX 0xffffU
#define VANTA_PLL_DIVIDER_24BIT_MAX 0xffffffU

// A divider too large for its field would wrap to a much faster clock; the slowest setting
// is the nearest one.
static UINT32 PllLimitDivider(UINT32 Divider, UINT32 Max)
{
    return (Divider > Max) ? Max : Divider;
}

static UINT32 PllRemainder(UINT32 Num, UINT32 Den)
{
    return Num - VantaDivU32(Num, Den) * Den;
}

static void PllWriteDivider24Bit(volatile UINT32* pDivider, UINT32 Divider)
{
    UINT32 Word = VantaReg_ReadData(pDivider);
    VantaReg_WriteData(pDivider, (Word & ~VANTA_PLL_DIVIDER_24BIT_MAX) | (Divider & VANTA_PLL_DIVIDER_24BIT_MAX));
}

// Truncating divider: the clock ends at or above the wanted one. Source x old divider
// stands for the divider's input clock.
static int PllSetDivider24BitDown(VANTA_PLL_GET_CLK_FREQ_f GetClk, volatile UINT32* pDivider, UINT32 Frequency)
{
    UINT32 Old = PllDivisor24Bit(pDivider);
    UINT32 Divider = VantaDivU32(GetClk() * Old, Frequency);
    Divider = (Divider <= 1U) ? 1U : PllLimitDivider(Divider, VANTA_PLL_DIVIDER_24BIT_MAX);
    if (Divider != Old) {
        PllWriteDivider24Bit(pDivider, Divider);
    }
    return 0;
}

int VantaRTSL_PllSetPwmClk(UINT32 Frequency)
{
    return PllSetDivider24BitDown(VantaRTSL_PllGetPwmClk, &_pVantaRCT_Reg->PwmClkDivider, Frequency);
}

int VantaRTSL_PllSetUart0Clk(UINT32 Frequency)
{
    return PllSetDivider24BitDown(VantaRTSL_PllGetUart0Clk, &_pVantaRCT_Reg->Uart0ClkDivider, Frequency);
}

int VantaRTSL_PllSetUart1Clk(UINT32 Frequency)
{
    return PllSetDivider24BitDown(VantaRTSL_PllGetUart1Clk, &_pVantaRCT_Reg->Uart1ClkDivider, Frequency);
}

int VantaRTSL_PllSetUart2Clk(UINT32 Frequency)
{
    return PllSetDivider24BitDown(VantaRTSL_PllGetUart2Clk, &_pVantaRCT_Reg->Uart2ClkDivider, Frequency);
}

static int PllSetUartClkConfig(volatile UINT32* pSrcSelect, VANTA_PLL_UART_CLK_CONFIG_e ClkConfig)
{
    if (ClkConfig > 3U) {
        return -1;
    }
    VANTA_PLL_CLK_SRC_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(pSrcSelect);
    Select.Bits.ClkSrc = ClkConfig;
    VantaReg_WriteData(pSrcSelect, Select.Data);
    return 0;
}

int VantaRTSL_PllSetUart0ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig)
{
    return PllSetUartClkConfig(&_pVantaRCT_Reg->Uart0ClkSrcSelect, ClkConfig);
}

int VantaRTSL_PllSetUart1ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig)
{
    return PllSetUartClkConfig(&_pVantaRCT_Reg->Uart1ClkSrcSelect, ClkConfig);
}

int VantaRTSL_PllSetUart2ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig)
{
    return PllSetUartClkConfig(&_pVantaRCT_Reg->Uart2ClkSrcSelect, ClkConfig);
}

// SD dividers from the SD PLL output; RoundUp keeps the clock at or below the wanted one.
static int PllSetSdDivider(volatile UINT32* pDivider, UINT32 Frequency, bool RoundUp)
{
    UINT32 Source = PllOutFreq(VANTA_PLL_SD);
    UINT32 Divider = VantaDivU32(Source, Frequency);
    if (Divider == 0U) {
        Divider = 1U;
    }
    if (RoundUp && PllRemainder(Source, Frequency) != 0U) {
        Divider++;
    }
    Divider = PllLimitDivider(Divider, VANTA_PLL_DIVIDER_16BIT_MAX);
    UINT32 Word = VantaReg_ReadData(pDivider);
    if (Divider != (Word & VANTA_PLL_DIVIDER_16BIT_MAX)) {
        VantaReg_WriteData(pDivider, (Word & ~VANTA_PLL_DIVIDER_16BIT_MAX) | Divider);
    }
    return 0;
}

int VantaRTSL_PllSetSd0Clk(UINT32 Frequency)
{
    return PllSetSdDivider(&_pVantaRCT_Reg->Sd0ClkDivider, Frequency, true);
}

int VantaRTSL_PllSetSd1Clk(UINT32 Frequency)
{
    return PllSetSdDivider(&_pVantaRCT_Reg->Sd1ClkDivider, Frequency, false);
}

// SPI-NOR divider rounding up; 0 Hz holds the divider in soft reset instead.
int VantaRTSL_PllSetSpiNorClk(UINT32 Frequency)
{
    volatile UINT32* pDivider = &_pVantaRCT_Reg->Spi2ClkDivider;
    VANTA_PLL_DIVIDER_24BIT_REG_u Reg;
    Reg.Data = VantaReg_ReadData(pDivider);
    if (Frequency == 0U) {
        Reg.Bits.SoftReset = 1;
        VantaReg_WriteData(pDivider, Reg.Data);
        return 0;
    }
    Reg.Bits.SoftReset = 0;
    VantaReg_WriteData(pDivider, Reg.Data);

    UINT32 Old = Reg.Bits.Divider;
    UINT32 Input = VantaRTSL_PllGetSpiNorClk() * Old;
    UINT32 Divider = VantaDivU32(Input, Frequency);
    if (Divider <= 1U) {
        Divider = 1U;
    }
    if (PllRemainder(Input, Frequency) != 0U) {
        Divider++;
    }
    Divider = PllLimitDivider(Divider, VANTA_PLL_DIVIDER_24BIT_MAX);
    if (Divider != Old) {
        PllWriteDivider24Bit(pDivider, Divider);
    }
    return 0;
}

// The DRAM clock cannot be set.
const VANTA_PLL_SET_CLK_FREQ_f _VantaPllSetClkFreqTable[VANTA_NUM_PLL] = {
    VantaRTSL_PllSetAudioClk, VantaRTSL_PllSetCoreClk,   VantaRTSL_PllSetCortexClk,  NULL,
    VantaRTSL_PllSetEnetClk,  VantaRTSL_PllSetVoutTvClk, VantaRTSL_PllSetVoutTvClk,  VantaRTSL_PllSetIdspClk,
    VantaRTSL_PllSetSd0Clk,   VantaRTSL_PllSetSensorClk, VantaRTSL_PllSetSensor2Clk, VantaRTSL_PllSetVoutLcdClk,
};
