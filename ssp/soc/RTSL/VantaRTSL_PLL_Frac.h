// Fractional-mode PLL programming: a PLL's whole register image computed for a wanted clock
// and loaded at once, and the audio, Ethernet, sensor, sensor2 and LCD clock setters that use
// it with the Vin0 and SoPip dividers that follow them.
#ifndef VANTA_RTSL_PLL_FRAC_H
#define VANTA_RTSL_PLL_FRAC_H

#include "VantaRTSL_PLL.h"

// The sensor clock setter's request that parks the sensor PLL in bypass.
#define VANTA_PLL_SENSOR_CLK_PARK 0xffffffffU

// A fraction of one as the PLL's signed 32-bit fraction register: x 2^32, truncated toward
// zero, saturating at the 32-bit limits like the chip's FCVTZS (NaN gives 0).
static inline UINT32 PllFractionReg(double Fraction)
{
    double Value = Fraction * 4294967296.0;
    if (!(Value == Value)) {
        return 0U;
    }
    if (Value >= 2147483647.0) {
        return 0x7fffffffU;
    }
    if (Value <= -2147483648.0) {
        return 0x80000000U;
    }
    return static_cast<UINT32>(static_cast<INT32>(Value));
}

extern "C" {
// Programs PLL PllIdx for a clock of Frequency Hz after its post-scaler; 0 powers it down.
// The caller stores the new output.
int VantaRTSL_PllSetFreq(UINT8 PllIdx, UINT32 Frequency);
// A wanted clock of 0: the PLL is powered down and its output and VCO entries become 0.
void PLL_PowerDownAndClearFreq(UINT8 PllIdx);

int VantaRTSL_PllSetAudioClk(UINT32 Frequency);
int VantaRTSL_PllSetEnetClk(UINT32 Frequency);
int VantaRTSL_PllSetSensorClk(UINT32 Frequency);
int VantaRTSL_PllSetSensor2Clk(UINT32 Frequency);
int VantaRTSL_PllSetVoutLcdClk(UINT32 Frequency);
int VantaRTSL_PllSetVin0Clk(UINT32 Frequency);
int VantaRTSL_PllSetSoPipClk(UINT32 Frequency);
}

#endif
