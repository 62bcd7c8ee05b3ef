// Clock driver: the shared clock state, PLL output calculation and initialisation, the clock
// getters and setters, PLL ramping, the CPU cycle counts and the RCT microsecond waits.
#ifndef VANTA_RTSL_PLL_H
#define VANTA_RTSL_PLL_H

#include "VantaCSL_PLL.h"
#include "VantaRTSL_RCT.h"

// Which special clock the LVDS mux passes on (MuxedLvdsSpclk := 1 << select).
typedef UINT32 VANTA_PLL_EXT_SPCLK_MUX_CONFIG_e;
enum { VANTA_PLL_EXT_SPCLK_C0 = 0, VANTA_PLL_EXT_SPCLK_C1 = 1, VANTA_PLL_EXT_SPCLK_C2 = 2, VANTA_PLL_EXT_SPCLK_C3 = 3 };

// Frequencies (Hz) of the clocks that enter the chip from outside.
typedef struct {
    UINT32 ExtAudioClkFreq;
    UINT32 ExtSensorInputClkFreq;
    UINT32 ExtMuxLvdsSpclkClkFreq;
    UINT32 ExtEthernetClkFreq;
    VANTA_PLL_EXT_SPCLK_MUX_CONFIG_e SpclkMuxSelect;
} VANTA_PLL_EXT_CLK_CONFIG_s;

static_assert(sizeof(VANTA_PLL_EXT_CLK_CONFIG_s) == 20, "external clock record is 20 bytes");

// The clock state: computed from the registers, read by every getter.
typedef struct {
    UINT32 ClkRefFreq;                 // reference oscillator, Hz
    UINT32 PllRefFreq[VANTA_NUM_PLL];  // each PLL's reference before its pre-scaler
    VANTA_PLL_EXT_CLK_CONFIG_s ExtClkConfig;
    float PllOutClkFreq[VANTA_NUM_PLL];  // after Sout, before any post-scaler
    float fPllVcoFreq[VANTA_NUM_PLL];
} VANTA_CLK_DOMAIN_CTRL_s;

// UART clock sources (ClkSrc of Uart0/1/2ClkSrcSelect); source 2 gives no clock.
typedef UINT8 VANTA_PLL_UART_CLK_CONFIG_e;
enum { VANTA_PLL_UART_CLK_REF = 0, VANTA_PLL_UART_CLK_CORTEX = 1, VANTA_PLL_UART_CLK_ENET = 3 };

// A {core, iDSP} clock pair applied together.
typedef struct {
    UINT32 CoreClk;
    UINT32 IdspClk;
} VANTA_PLL_OP_MODE_s;

// Ramp step coefficients; the fields mean what they mean in the PLL control word.
typedef struct {
    UINT32 IntProg : 7;
    UINT32 Sdiv : 4;
    UINT32 Sout : 4;
    UINT32 Reserved : 17;
} VANTA_PLL_ADJ_COEFF_s;

typedef void (*VANTA_PLL_CALC_OUT_FREQ_f)(void);
typedef UINT32 (*VANTA_PLL_GET_CLK_FREQ_f)(void);
typedef int (*VANTA_PLL_SET_CLK_FREQ_f)(UINT32 Frequency);

extern "C" {
extern VANTA_CLK_DOMAIN_CTRL_s _VantaClkDomainCtrl;

// Cycle counts derived from the Cortex clock; 0 until the clocks are initialised.
extern UINT32 VantaCpuCyclePerUs;
extern UINT32 VantaCpuCyclePerMs;

// ---- Output calculation, reference and initialisation ----------------------------------
float VantaRTSL_PllCalcFreq(UINT8 PllIdx);
extern const VANTA_PLL_CALC_OUT_FREQ_f _VantaPllGetPllOutFreqTable[VANTA_NUM_PLL];
void PLL_CalcAudioPllOutFreq(void);
void PLL_CalcCorePllOutFreq(void);
void PLL_CalcCortexPllOutFreq(void);
void PLL_CalcDdrPllOutFreq(void);
void PLL_CalcEnetPllOutFreq(void);
void PLL_CalcHdmiPllOutFreq(void);
void PLL_CalcHdmi2PllOutFreq(void);
void PLL_CalcIdspPllOutFreq(void);
void PLL_CalcSdPllOutFreq(void);
void PLL_CalcSensorPllOutFreq(void);
void PLL_CalcSensor2PllOutFreq(void);
void PLL_CalcVideo2PllOutFreq(void);
UINT32 PLL_GetHdmiPhyRefFreq(void);

int VantaRTSL_PllSetClkRef(UINT32 RefFreq);
int VantaRTSL_PllSetExtClkConfig(const VANTA_PLL_EXT_CLK_CONFIG_s* pExtClkConfig);
int VantaRTSL_PllInit(UINT32 RefFreq, const VANTA_PLL_EXT_CLK_CONFIG_s* pExtClkConfig);

// ---- Cycle counts and the Cortex-clock change propagation ------------------------------
void VantaRTSL_PllSetNumCpuCycleUs(UINT32 Frequency);
void VantaRTSL_PllSetNumCpuCycleMs(UINT32 Frequency);
UINT32 VantaRTSL_PllGetNumCpuCycleUs(void);
int VantaRTSL_PllResetAllCortexPllDividedClks(void);

// ---- Getters (Hz) ----------------------------------------------------------------------
UINT32 VantaRTSL_PllGetCoreClk(void);
UINT32 VantaRTSL_PllGetAhbClk(void);
UINT32 VantaRTSL_PllGetApbClk(void);
UINT32 VantaRTSL_PllGetCortexClk(void);
UINT32 VantaRTSL_PllGetDdrClk(void);
UINT32 VantaRTSL_PllGetIdspClk(void);
UINT32 VantaRTSL_PllGetPwmClk(void);
UINT32 VantaRTSL_PllGetSd0Clk(void);
UINT32 VantaRTSL_PllGetSd1Clk(void);
UINT32 VantaRTSL_PllGetSpiNorClk(void);
UINT32 VantaRTSL_PllGetUart0Clk(void);
UINT32 VantaRTSL_PllGetUart1Clk(void);
UINT32 VantaRTSL_PllGetUart2Clk(void);
UINT32 VantaRTSL_PllGetAudioClk(void);
UINT32 VantaRTSL_PllGetEnetClk(void);
UINT32 VantaRTSL_PllGetSensorClk(void);
UINT32 VantaRTSL_PllGetSensor2Clk(void);
UINT32 VantaRTSL_PllGetVin0Clk(void);
UINT32 VantaRTSL_PllGetSoPipClk(void);
UINT32 VantaRTSL_PllGetVoutTvClk(void);
UINT32 VantaRTSL_PllGetVoutLcdClk(void);
// The getter of the clock domain each PLL feeds, in PLL index order.
extern const VANTA_PLL_GET_CLK_FREQ_f _VantaPllGetClkFreqTable[VANTA_NUM_PLL];

// ---- Ramping an integer-mode PLL -------------------------------------------------------
void PLL_CalculateAdjCoeff(UINT32 RoundUp, UINT32 RefFreq, UINT32 Frequency, VANTA_PLL_ADJ_COEFF_s* pCoeff);
int VantaRTSL_PllAdjFreq(UINT8 PllIdx, UINT32 Frequency);

// ---- Setters (Hz; 0 returned) ----------------------------------------------------------
int VantaRTSL_PllSetCoreClk(UINT32 Frequency);
int VantaRTSL_PllSetCortexClk(UINT32 Frequency);
int VantaRTSL_PllSetIdspClk(UINT32 Frequency);
int VantaRTSL_PllSetOpMode(const VANTA_PLL_OP_MODE_s* pOpMode);
int VantaRTSL_PllResetAllCorePllDividedClks(void);
int VantaRTSL_PllSetPwmClk(UINT32 Frequency);
int VantaRTSL_PllSetSd0Clk(UINT32 Frequency);
int VantaRTSL_PllSetSd1Clk(UINT32 Frequency);
int VantaRTSL_PllSetSpiNorClk(UINT32 Frequency);
int VantaRTSL_PllSetUart0Clk(UINT32 Frequency);
int VantaRTSL_PllSetUart1Clk(UINT32 Frequency);
int VantaRTSL_PllSetUart2Clk(UINT32 Frequency);
// UART clock source; a value above 3 returns -1 and changes nothing.
int VantaRTSL_PllSetUart0ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig);
int VantaRTSL_PllSetUart1ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig);
int VantaRTSL_PllSetUart2ClkConfig(VANTA_PLL_UART_CLK_CONFIG_e ClkConfig);
// The setter of each PLL's clock domain, taking what the getter table reports; null where
// the PLL's clock cannot be set.
extern const VANTA_PLL_SET_CLK_FREQ_f _VantaPllSetClkFreqTable[VANTA_NUM_PLL];
}

#endif
