// Reset-clock-power (RCT) register block at 0xec170000: clocks and PLLs, the RCT timers, the
// boot strap, resets, PHY controls. Each register is a 32-bit word here; the drivers read and
// write it through the union of its own format (VantaReg_ReadData / VantaReg_WriteData).
#ifndef VANTA_CSL_RCT_H
#define VANTA_CSL_RCT_H

#include <stddef.h>

#include "VantaPort.h"

typedef struct {
    volatile UINT32 CorePllCtrl;           // 0x000
    volatile UINT32 CorePllFraction;       // 0x004
    volatile UINT32 HdmiClkSelect;         // 0x008
    volatile UINT32 Sd0ClkDivider;         // 0x00c
    volatile UINT32 HdmiPhyCtrl;           // 0x010
    volatile UINT32 Reserved0[4];          // 0x014
    volatile UINT32 SensorPllCtrl;         // 0x024
    volatile UINT32 SensorPllFraction;     // 0x028
    volatile UINT32 Reserved1[1];          // 0x02c
    volatile UINT32 SensorPllPostscaler;   // 0x030
    volatile UINT32 SysConfig;             // 0x034
    volatile UINT32 Uart0ClkDivider;       // 0x038
    volatile UINT32 Spi0ClkDivider;        // 0x03c
    volatile UINT32 Reserved2[3];          // 0x040
    volatile UINT32 SensorPllPrescaler;    // 0x04c
    volatile UINT32 PowerCtrl;             // 0x050
    volatile UINT32 AudioPllCtrl;          // 0x054
    volatile UINT32 AudioPllFraction;      // 0x058
    volatile UINT32 AudioPllPostscaler;    // 0x05c
    volatile UINT32 AudioPllPrescaler;     // 0x060
    volatile UINT32 Reserved3[1];          // 0x064
    volatile UINT32 SoftReset0;            // 0x068
    volatile UINT32 Reserved4[2];          // 0x06c
    volatile UINT32 FioReset;              // 0x074
    volatile UINT32 WdtReset;              // 0x078
    volatile UINT32 Reserved5[2];          // 0x07c
    volatile UINT32 PwmClkDivider;         // 0x084
    volatile UINT32 Reserved6[1];          // 0x088
    volatile UINT32 VdspClkCtrl;           // 0x08c
    volatile UINT32 Reserved7[5];          // 0x090
    volatile UINT32 AudioRefClkCtrl0;      // 0x0a4
    volatile UINT32 AudioExtClkCtrl;       // 0x0a8
    volatile UINT32 VoutTvRefClkCtrl0;     // 0x0ac
    volatile UINT32 Reserved8[1];          // 0x0b0
    volatile UINT32 AudioRefClkCtrl1;      // 0x0b4
    volatile UINT32 VoutTvRefClkCtrl1;     // 0x0b8
    volatile UINT32 Reserved9[1];          // 0x0bc
    volatile UINT32 VoutLcdPllCtrl;        // 0x0c0
    volatile UINT32 VoutLcdPllFraction;    // 0x0c4
    volatile UINT32 VoutLcdPllPrescaler;   // 0x0c8
    volatile UINT32 VoutLcdPllPostscaler;  // 0x0cc
    volatile UINT32 VoutLcdRefClkCtrl1;    // 0x0d0
    volatile UINT32 Reserved10[1];         // 0x0d4
    volatile UINT32 VoutLcdRefClkCtrl0;    // 0x0d8
    volatile UINT32 DdrPllCtrl;            // 0x0dc
    volatile UINT32 DdrPllFraction;        // 0x0e0
    volatile UINT32 IdspPllCtrl;           // 0x0e4
    volatile UINT32 IdspPllFraction;       // 0x0e8
    volatile UINT32 Reserved11[5];         // 0x0ec
    volatile UINT32 CorePllCtrl2;          // 0x100
    volatile UINT32 CorePllCtrl3;          // 0x104
    volatile UINT32 IdspPllCtrl2;          // 0x108
    volatile UINT32 IdspPllCtrl3;          // 0x10c
    volatile UINT32 DdrPllCtrl2;           // 0x110
    volatile UINT32 DdrPllCtrl3;           // 0x114
    volatile UINT32 Reserved12[1];         // 0x118
    volatile UINT32 SensorPllCtrl2;        // 0x11c
    volatile UINT32 SensorPllCtrl3;        // 0x120
    volatile UINT32 AudioPllCtrl2;         // 0x124
    volatile UINT32 Reserved13[1];         // 0x128
    volatile UINT32 AudioPllCtrl3;         // 0x12c
    volatile UINT32 Reserved14[3];         // 0x130
    volatile UINT32 VoutLcdPllCtrl2;       // 0x13c
    volatile UINT32 VoutLcdPllCtrl3;       // 0x140
    volatile UINT32 Reserved15[3];         // 0x144
    volatile UINT32 HdmiPllCtrl2;          // 0x150
    volatile UINT32 HdmiPllCtrl3;          // 0x154
    volatile UINT32 Reserved16[3];         // 0x158
    volatile UINT32 HdmiPllCtrl;           // 0x164
    volatile UINT32 HdmiPllFraction;       // 0x168
    volatile UINT32 Reserved17[1];         // 0x16c
    volatile UINT32 HdmiPhyPrescaler;      // 0x170
    volatile UINT32 Reserved18[10];        // 0x174
    volatile UINT32 Spi0RefClkSelect;      // 0x19c
    volatile UINT32 Reserved19[9];         // 0x1a0
    volatile UINT32 PwmClkSrcSelect;       // 0x1c4
    volatile UINT32 Uart0ClkSrcSelect;     // 0x1c8
    volatile UINT32 Reserved20[2];         // 0x1cc
    volatile UINT32 VoutLcdClkSelect;      // 0x1d4
    volatile UINT32 Reserved21[7];         // 0x1d8
    volatile UINT32 IdspPllPostscaler;     // 0x1f4
    volatile UINT32 Reserved22[14];        // 0x1f8
    volatile UINT32 Vin0ClkDivider;        // 0x230
    volatile UINT32 Reserved23[8];         // 0x234
    volatile UINT32 RctTimer0Counter;      // 0x254
    volatile UINT32 RctTimer0Ctrl;         // 0x258
    volatile UINT32 Reserved24[1];         // 0x25c
    volatile UINT32 UnlockWdtClear;        // 0x260
    volatile UINT32 CortexPllCtrl;         // 0x264
    volatile UINT32 CortexPllFraction;     // 0x268
    volatile UINT32 CortexPllCtrl2;        // 0x26c
    volatile UINT32 CortexPllCtrl3;        // 0x270
    volatile UINT32 Reserved25[22];        // 0x274
    volatile UINT32 UsbReset;              // 0x2cc
    volatile UINT32 Reserved26[11];        // 0x2d0
    volatile UINT32 RawSysConfig;          // 0x2fc
    volatile UINT32 Reserved27[63];        // 0x300
    volatile UINT32 ScalerReset;           // 0x3fc
    volatile UINT32 Reserved28[13];        // 0x400
    volatile UINT32 Sd1ClkDivider;         // 0x434
    volatile UINT32 Reserved29[19];        // 0x438
    volatile UINT32 MuxedLvdsSpclk;        // 0x484
    volatile UINT32 Reserved30[3];         // 0x488
    volatile UINT32 RctTimer1Counter;      // 0x494
    volatile UINT32 RctTimer1Ctrl;         // 0x498
    volatile UINT32 Reserved31[4];         // 0x49c
    volatile UINT32 SdPllCtrl;             // 0x4ac
    volatile UINT32 SdPllFraction;         // 0x4b0
    volatile UINT32 SdPllCtrl2;            // 0x4b4
    volatile UINT32 SdPllCtrl3;            // 0x4b8
    volatile UINT32 Reserved32[1];         // 0x4bc
    volatile UINT32 Sd0PhyCtrl0;           // 0x4c0
    volatile UINT32 Reserved33[1];         // 0x4c4
    volatile UINT32 Sd1PhyCtrl0;           // 0x4c8
    volatile UINT32 Reserved34[11];        // 0x4cc
    volatile UINT32 CortexClkSrcSelect;    // 0x4f8
    volatile UINT32 Reserved35[7];         // 0x4fc
    volatile UINT32 Spi2ClkDivider;        // 0x518
    volatile UINT32 Spi2RefClkSelect;      // 0x51c
    volatile UINT32 EnetPllCtrl;           // 0x520
    volatile UINT32 EnetPllFraction;       // 0x524
    volatile UINT32 EnetPllCtrl2;          // 0x528
    volatile UINT32 EnetPllCtrl3;          // 0x52c
    volatile UINT32 Reserved36[1];         // 0x530
    volatile UINT32 EnetPllPostscaler;     // 0x534
    volatile UINT32 Reserved37[97];        // 0x538
    volatile UINT32 Hdmi2PllCtrl;          // 0x6bc
    volatile UINT32 Hdmi2PllCtrl2;         // 0x6c0
    volatile UINT32 Hdmi2PllCtrl3;         // 0x6c4
    volatile UINT32 Hdmi2PllFraction;      // 0x6c8
    volatile UINT32 Reserved38[9];         // 0x6cc
    volatile UINT32 Sd0PhyCtrl2;           // 0x6f0
    volatile UINT32 Sd1PhyCtrl2;           // 0x6f4
    volatile UINT32 Reserved39[19];        // 0x6f8
    volatile UINT32 SoPipClkDivider;       // 0x744
    volatile UINT32 Sensor2PllCtrl;        // 0x748
    volatile UINT32 Sensor2PllFraction;    // 0x74c
    volatile UINT32 Sensor2PllCtrl2;       // 0x750
    volatile UINT32 Sensor2PllCtrl3;       // 0x754
    volatile UINT32 Reserved40[1];         // 0x758
    volatile UINT32 Uart1ClkDivider;       // 0x75c
    volatile UINT32 Uart1ClkSrcSelect;     // 0x760
    volatile UINT32 Uart2ClkDivider;       // 0x764
    volatile UINT32 Uart2ClkSrcSelect;     // 0x768
} VANTA_RCT_REG_s;

static_assert(offsetof(VANTA_RCT_REG_s, CorePllCtrl) == 0x0, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, SensorPllPostscaler) == 0x30, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, AudioPllFraction) == 0x58, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, VdspClkCtrl) == 0x8c, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, VoutLcdPllFraction) == 0xc4, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, IdspPllCtrl) == 0xe4, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, DdrPllCtrl3) == 0x114, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, HdmiPllCtrl2) == 0x150, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, Uart0ClkSrcSelect) == 0x1c8, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, CortexPllCtrl) == 0x264, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, Sd1ClkDivider) == 0x434, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, SdPllCtrl3) == 0x4b8, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, EnetPllFraction) == 0x524, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, Hdmi2PllFraction) == 0x6c8, "RCT layout");
static_assert(offsetof(VANTA_RCT_REG_s, Sensor2PllCtrl3) == 0x754, "RCT layout");

#define VANTA_RCT_BASE_ADDR 0xec170000U

extern "C" {
extern VANTA_RCT_REG_s* const _pVantaRCT_Reg;
}

#endif
