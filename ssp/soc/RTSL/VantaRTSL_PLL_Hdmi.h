// HDMI video-out clock: the HDMI and HDMI2 PLLs behind the HDMI PHY, set for a pixel clock by
// a ten-times HDMI PLL, fixed sequences or a table of complete settings for both PLLs.
#ifndef VANTA_RTSL_PLL_HDMI_H
#define VANTA_RTSL_PLL_HDMI_H

#include "VantaRTSL_PLL.h"

// One row of settings: the values written to the RCT registers of the same names. 0xdeadbeaf
// marks a value without meaning for the row; it is written like any other.
typedef struct {
    UINT32 HdmiClkSelect;
    UINT32 HdmiPhyPrescaler;
    UINT32 HdmiPllCtrl;
    UINT32 HdmiPllCtrl2;
    UINT32 HdmiPllCtrl3;
    UINT32 HdmiPllFraction;
    UINT32 Hdmi2PllCtrl;
    UINT32 Hdmi2PllCtrl2;
    UINT32 Hdmi2PllCtrl3;
    UINT32 Hdmi2PllFraction;
} VANTA_HDMI_PLL_SETTING_s;

#define VANTA_HDMI_PLL_NUM_SETTING 9U

// HDMI reference sources of VantaRTSL_PllSetHdmiClkSrc: 0-4 the oscillator path (OscSelect =
// code modulo 4), 5 the oscillator, 6 the sensor input clock, 7 the muxed LVDS special clock,
// the last three through the PHY pre-scaler.
#define VANTA_HDMI_CLK_SRC_PHY_PRESCALER_OSC 5U
#define VANTA_HDMI_CLK_SRC_MAX 7U

extern "C" {
extern const VANTA_HDMI_PLL_SETTING_s _VantaHdmiPllSettingTable[VANTA_HDMI_PLL_NUM_SETTING];

// Returns 0, or -1 when no setting exists for the pixel clock (both PLLs are then powered down).
int VantaRTSL_PllSetVoutTvClk(UINT32 Frequency);
// Returns 0, or -1 for a code above 7 (nothing written).
int VantaRTSL_PllSetHdmiClkSrc(UINT8 ClkSrc);
// The table row for a pixel clock, or NULL.
const VANTA_HDMI_PLL_SETTING_s* PLL_GetHdmiPllSetting(UINT32 Frequency);
// Frequency 0 powers PLL PllIdx down; otherwise programs the HDMI PLL for Frequency Hz.
int PLL_SetHdmiPllFreq(UINT8 PllIdx, UINT64 Frequency);
}

#endif
