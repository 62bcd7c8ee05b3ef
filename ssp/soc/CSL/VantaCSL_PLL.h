// PLL and clock register formats of the reset-clock-power block, the per-PLL register address
// table and one function per PLL register operation.
#ifndef VANTA_CSL_PLL_H
#define VANTA_CSL_PLL_H

#include "VantaCSL_RCT.h"

// PLL index, the index of every per-PLL array and table.
typedef UINT8 VANTA_PLL_IDX_e;
enum {
    VANTA_PLL_AUDIO = 0,
    VANTA_PLL_CORE = 1,
    VANTA_PLL_CORTEX = 2,
    VANTA_PLL_DDR = 3,
    VANTA_PLL_ENET = 4,
    VANTA_PLL_HDMI = 5,
    VANTA_PLL_HDMI2 = 6,
    VANTA_PLL_IDSP = 7,
    VANTA_PLL_SD = 8,
    VANTA_PLL_SENSOR = 9,
    VANTA_PLL_SENSOR2 = 10,
    VANTA_PLL_VIDEO2 = 11,
    VANTA_NUM_PLL = 12
};

// Control word of every PLL. VCO = reference x (Sdiv + 1) x (IntProg + 1 + fraction);
// output = VCO / (Sout + 1). A rising and falling WriteEnable makes a new word take effect.
typedef union {
    UINT32 Data;
    struct {
        UINT32 WriteEnable : 1;         // 0
        UINT32 Reserved0 : 1;           // 1
        UINT32 Bypass : 1;              // 2
        UINT32 FractionalMode : 1;      // 3
        UINT32 ForcePllReset : 1;       // 4
        UINT32 PowerDown : 1;           // 5
        UINT32 HaltVCO : 1;             // 6
        UINT32 TristateLoopFilter : 1;  // 7
        UINT32 PllToutAsync : 4;        // 8-11
        UINT32 Sdiv : 4;                // 12-15
        UINT32 Sout : 4;                // 16-19
        UINT32 Reserved1 : 1;           // 20
        UINT32 ForcePllBypass : 1;      // 21
        UINT32 DsmReset : 1;            // 22
        UINT32 Reserved2 : 1;           // 23
        UINT32 IntProg : 7;             // 24-30
        UINT32 Reserved3 : 1;           // 31
    } Bits;
} VANTA_PLL_CTRL_REG_u;

// Second control word. For the HDMI PLLs CtrlAbility bit 8 and 9 double the VCO, bit 10
// halves the output and bit 12 bypasses the output divider.
typedef union {
    UINT32 Data;
    struct {
        UINT32 CtrlAbility : 16;
        UINT32 ChargePumpCurrent : 8;
        UINT32 Reserved : 8;
    } Bits;
} VANTA_PLL_CTRL2_REG_u;

#define VANTA_PLL_CTRL2_HDMI_VCO_DOUBLE1 (1U << 8)
#define VANTA_PLL_CTRL2_HDMI_VCO_DOUBLE2 (1U << 9)
#define VANTA_PLL_CTRL2_HDMI_OUT_HALVE (1U << 10)
#define VANTA_PLL_CTRL2_HDMI_SOUT_BYPASS (1U << 12)

typedef union {
    UINT32 Data;
    struct {
        UINT32 VcoSlow : 1;          // 0
        UINT32 VcoRange : 2;         // 1-2
        UINT32 VcoClamp : 2;         // 3-4
        UINT32 DsmDitherEnable : 1;  // 5
        UINT32 Reserved0 : 1;        // 6
        UINT32 DsmDitherGain : 2;    // 7-8
        UINT32 Reserved1 : 4;        // 9-12
        UINT32 LpfRz : 4;            // 13-16
        UINT32 IrefCtrl : 3;         // 17-19
        UINT32 BypassJDiv : 1;       // 20
        UINT32 BypassJDout : 1;      // 21
        UINT32 SelI15UB : 1;         // 22
        UINT32 Reserved2 : 9;
    } Bits;
} VANTA_PLL_CTRL3_REG_u;

// Pre- and post-scalers, HdmiPhyPrescaler, Vin0ClkDivider, SoPipClkDivider: divisor Divider + 1.
typedef union {
    UINT32 Data;
    struct {
        UINT32 WriteEnable : 1;
        UINT32 Reserved0 : 3;
        UINT32 Divider : 4;
        UINT32 Reserved1 : 24;
    } Bits;
} VANTA_PLL_DIVIDER_4BIT_REG_u;

// Sd0/Sd1ClkDivider, VoutLcdPllPostscaler: divisor Divider itself.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Divider : 16;
        UINT32 SoftReset : 1;
        UINT32 Reserved : 15;
    } Bits;
} VANTA_PLL_DIVIDER_16BIT_REG_u;

// Uart0/1/2ClkDivider, Spi0/Spi2ClkDivider, PwmClkDivider: divisor Divider itself.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Divider : 24;
        UINT32 SoftReset : 1;
        UINT32 Reserved : 7;
    } Bits;
} VANTA_PLL_DIVIDER_24BIT_REG_u;

// CortexClkSrcSelect, PwmClkSrcSelect, Uart0/1/2ClkSrcSelect, Spi0/Spi2RefClkSelect.
typedef union {
    UINT32 Data;
    struct {
        UINT32 ClkSrc : 2;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_PLL_CLK_SRC_SELECT_REG_u;

// AudioRefClkCtrl0, VoutTvRefClkCtrl0, VoutLcdRefClkCtrl0: 0 = reference oscillator,
// 1 = the external source chosen by the matching Ctrl1 register.
typedef union {
    UINT32 Data;
    struct {
        UINT32 ClkRefSel : 1;
        UINT32 Reserved : 31;
    } Bits;
} VANTA_PLL_REF_CLK_CTRL0_REG_u;

// AudioRefClkCtrl1, VoutTvRefClkCtrl1, VoutLcdRefClkCtrl1.
typedef union {
    UINT32 Data;
    struct {
        UINT32 ExtClkSrc : 2;
        UINT32 Reserved : 30;
    } Bits;
} VANTA_PLL_REF_CLK_CTRL1_REG_u;

enum { VANTA_PLL_EXT_CLK_SENSOR_INPUT = 1, VANTA_PLL_EXT_CLK_MUXED_LVDS_SPCLK = 2 };

typedef union {
    UINT32 Data;
    struct {
        UINT32 AudioClkSrc : 1;  // 1 = the external audio clock
        UINT32 Reserved : 31;
    } Bits;
} VANTA_AUDIO_EXT_CLK_CTRL_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 ClkSrc : 1;  // 1 = the TV (HDMI) video-out clock
        UINT32 Reserved : 31;
    } Bits;
} VANTA_VOUT_LCD_CLK_SELECT_REG_u;

typedef union {
    UINT32 Data;
    struct {
        UINT32 RefClkSel : 1;          // 0
        UINT32 PhyTestModeEnable : 1;  // 1
        UINT32 UsePhyClkVo : 1;        // 2
        UINT32 PhyPllSrcSel : 1;       // 3
        UINT32 PowerDown : 1;          // 4
        UINT32 Reserved0 : 3;          // 5-7
        UINT32 ClkRatioSelect : 2;     // 8-9
        UINT32 Reserved1 : 5;          // 10-14
        UINT32 PllCascade : 1;         // 15
        UINT32 OscSelect : 2;          // 16-17
        UINT32 Reserved2 : 14;
    } Bits;
} VANTA_HDMI_CLK_SELECT_REG_u;

// SysConfig (0x34) and the strap latched at power-on, RawSysConfig (0x2fc).
typedef union {
    UINT32 Data;
    struct {
        UINT32 EthernetFunctionEnable : 1;  // 0
        UINT32 ClkConfig : 3;               // 1-3
        UINT32 BootMode : 2;                // 4-5
        UINT32 EthernetPhyTypeSelect : 1;   // 6
        UINT32 UsbPhyRefClkSelect : 1;      // 7
        UINT32 BootBypass : 1;              // 8
        UINT32 FreqRamp : 1;                // 9
        UINT32 UsbBoot : 1;                 // 10
        UINT32 ClkSource : 2;               // 11-12
        UINT32 RefClk48mSelect : 1;         // 13
        UINT32 BootOption : 6;              // 14-19
        UINT32 PeripheralClkMode : 1;       // 20
        UINT32 CortexBootMode : 1;          // 21
        UINT32 Reserved1 : 6;               // 22-27
        UINT32 UsbPhyTypeSelect : 2;        // 28-29
        UINT32 OrcClkMode : 1;              // 30
        UINT32 SysConfigSource : 1;         // 31
    } Bits;
} VANTA_SYS_CONFIG_REG_u;

// ScalerReset: the pre-scaler reset bits.
typedef union {
    UINT32 Data;
    struct {
        UINT32 Reserved0 : 13;
        UINT32 AudioPreScaler : 1;    // 13
        UINT32 SensorPreScaler : 1;   // 14
        UINT32 VoutLcdPreScaler : 1;  // 15
        UINT32 Reserved1 : 1;         // 16
        UINT32 HdmiPreScaler : 1;     // 17
        UINT32 Reserved2 : 14;
    } Bits;
} VANTA_PLL_SCALER_CTRL_REG_u;

// A PLL's six registers; a PLL without a pre- or post-scaler has a null address there.
typedef struct {
    volatile UINT32* pCtrlReg;
    volatile UINT32* pCtrl2Reg;
    volatile UINT32* pCtrl3Reg;
    volatile UINT32* pFractionReg;
    volatile UINT32* pPreScalerReg;
    volatile UINT32* pPostScalerReg;
} VANTA_PLL_CTRL_REGS_ADDR_s;

// A snapshot of a PLL's registers; an absent scaler reads as divider field 0.
typedef struct {
    UINT32 CtrlReg;
    UINT32 Ctrl2Reg;
    UINT32 Ctrl3Reg;
    UINT32 FractionReg;
    UINT32 PreScalerReg;
    UINT32 PostScalerReg;
} VANTA_PLL_CTRL_REGS_VAL_s;

extern "C" {
extern const VANTA_PLL_CTRL_REGS_ADDR_s _VantaPLL_CtrlRegsAddrTable[VANTA_NUM_PLL];

int VantaCSL_PllGetRegsVal(UINT8 PllIdx, VANTA_PLL_CTRL_REGS_VAL_s* pRegsVal);
int VantaCSL_PllSetCtrl3Reg(UINT8 PllIdx, UINT32 Ctrl3Reg);
// Writes a control word with a WriteEnable pulse; the word left has WriteEnable 0.
int VantaCSL_PllUpdateCtrlReg(UINT8 PllIdx, UINT32 CtrlReg);
// Plain read and write of the control word, no WriteEnable pulse.
int VantaCSL_PllGetCtrlReg(UINT8 PllIdx, UINT32* pCtrlReg);
int VantaCSL_PllSetCtrlReg(UINT8 PllIdx, UINT32 CtrlReg);
int VantaCSL_PllPowerDown(UINT8 PllIdx);
}

#endif
