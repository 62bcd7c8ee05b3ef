// HDMI video-out clock programming: the reference source select, the HDMI PLL computed for a
// frequency, and the pixel-clock setter with its fixed sequences and table of settings.
#include "VantaRTSL_PLL_Hdmi.h"
#include "VantaCSL_PLL_Load.h"
#include "VantaRTSL_PLL_Frac.h"
#include "VantaRTSL_PLL_Internal.h"

#define HDMI_TEN_TIMES_MAX 150000000U  // pixel clocks up to here: HDMI PLL at ten times
#define HDMI_CLK_SEQUENCE_A 296703296U
#define HDMI_CLK_SEQUENCE_B 297000000U
#define HDMI_TABLE_MAX 549999999U  // above: sequence C
#define HDMI_VCO_LIMIT 5500000000ULL
// IntProg is a 7-bit field holding the multiplier minus one, so 128 is the largest multiplier it
// can express.
#define HDMI_MULT_LIMIT 128U
#define HDMI_PLL_CTRL2 0x3f770000U
#define HDMI_PLL_CTRL3 0x68306U
#define HDMI_PLL_CTRL3_STEP_FROM 0x68300U
#define HDMI_PHY_CTRL_TABLE 0x38840531U
#define HDMI_PHY_PRESCALER_DIVIDER 3U

#define DEADBEAF 0xdeadbeafU

// Rows are found by the numbers in kHdmiBands, so inserting or moving a row means renumbering the
// bands.
const VANTA_HDMI_PLL_SETTING_s _VantaHdmiPllSettingTable[VANTA_HDMI_PLL_NUM_SETTING] = {
    {0x1d, 0x30, 0x36104000, 0x3f720f00, 0x68302, 0x0, DEADBEAF, DEADBEAF, DEADBEAF, DEADBEAF},
    {0x11, 0x30, 0x62194000, 0x3f700d00, 0x68306, 0x40000000, 0x05101008, 0x3f700900, 0x68306, 0x40000000},
    {0x1d, 0x30, 0x6d102008, 0x3f720f00, 0x68304, 0xab9ab99d, DEADBEAF, DEADBEAF, DEADBEAF, DEADBEAF},
    {0x11, 0x30, 0x62194000, 0x3f700d00, 0x68306, 0x40000000, 0x0e100000, 0x3f700900, 0x68306, 0x40000000},
    {0x8015, 0x30, 0x62100000, 0x3f700e00, 0x68306, DEADBEAF, 0x62104008, 0x0e700000, 0x7f060300, 0xe7363000},
    {0x1d, 0x30, 0x62104008, 0x3f700900, 0x68306, 0x0, DEADBEAF, DEADBEAF, DEADBEAF, DEADBEAF},
    {0x11, 0x30, 0x62194000, 0x3f700900, 0x68306, 0x40000000, 0x05100058, 0x3f701d00, 0x68306, 0x40000000},
    {0x11, 0x30, 0x62194000, 0x3f700900, 0x68306, 0x40000000, 0x05100058, 0x3f701d00, 0x68306, 0x40000000},
    {0x11d, 0x30, 0x66107008, 0x3f720f00, 0x68306, 0x2d02d094, DEADBEAF, DEADBEAF, DEADBEAF, DEADBEAF},
};

// Pixel clock bands of the table, bounds inclusive; row 7 is in no band.
typedef struct {
    UINT32 Low;
    UINT32 High;
    UINT32 Row;
} HDMI_BAND_s;

static const HDMI_BAND_s kHdmiBands[] = {
    {150000001U, 169999999U, 0U}, {170000000U, 189999999U, 1U},  {190000000U, 199999999U, 2U},
    {220000000U, 229999999U, 3U}, {296000000U, 296999999U, 4U},  {297000000U, 297000000U, 5U},
    {300000000U, 399999999U, 6U}, {400000000U, 0xffffffffU, 8U},
};

// One write of a fixed sequence; Settle: then spin 5 us.
typedef struct {
    // Kept as an offset so the tables can be constant; HdmiRunSequence adds the block's base
    // address at run time.
    UINT16 Offset;  // in the RCT block
    UINT16 Settle;
    UINT32 Value;
} HDMI_STEP_s;

#define HDMI_REG(Field) static_cast<UINT16>(offsetof(VANTA_RCT_REG_s, Field))

static const HDMI_STEP_s kHdmiSequenceA[] = {
    {HDMI_REG(HdmiClkSelect), 1, 0xd},        {HDMI_REG(HdmiClkSelect), 1, 0x1d},
    {HDMI_REG(HdmiPhyPrescaler), 1, 0x10},    {HDMI_REG(HdmiPhyPrescaler), 1, 0x11},
    {HDMI_REG(HdmiPllCtrl2), 0, 0x3f721900},  {HDMI_REG(HdmiPllFraction), 0, 0x9fb6587c},
    {HDMI_REG(HdmiPllCtrl3), 1, 0x4220e},     {HDMI_REG(HdmiPllCtrl), 1, 0x7b500058},
    {HDMI_REG(HdmiPllCtrl), 1, 0x7b500018},   {HDMI_REG(HdmiPllCtrl), 1, 0x7b100008},
    {HDMI_REG(HdmiPllCtrl3), 0, 0x42206},     {HDMI_REG(Hdmi2PllCtrl3), 0, 0x48206},
    {HDMI_REG(Hdmi2PllCtrl2), 0, 0x3f700e00}, {HDMI_REG(Hdmi2PllCtrl), 1, 0x09100020},
    {HDMI_REG(Hdmi2PllCtrl), 1, 0x09100021},  {HDMI_REG(HdmiPhyCtrl), 1, 0x18810ff0},
    {HDMI_REG(HdmiPhyCtrl), 0, 0x18810ff1},
};

static const HDMI_STEP_s kHdmiSequenceB[] = {
    {HDMI_REG(HdmiClkSelect), 1, 0xd},        {HDMI_REG(HdmiClkSelect), 1, 0x1d},
    {HDMI_REG(HdmiPllCtrl2), 0, 0x3f730900},  {HDMI_REG(HdmiPhyPrescaler), 1, 0x30},
    {HDMI_REG(HdmiPhyPrescaler), 0, 0x31},    {HDMI_REG(Hdmi2PllCtrl3), 0, 0x68306},
    {HDMI_REG(Hdmi2PllCtrl2), 0, 0x3f730e00}, {HDMI_REG(Hdmi2PllCtrl), 1, 0x09100020},
    {HDMI_REG(Hdmi2PllCtrl), 1, 0x09100021},  {HDMI_REG(HdmiPllCtrl3), 1, 0x6830e},
    {HDMI_REG(HdmiPllCtrl), 1, 0x62104050},   {HDMI_REG(HdmiPllCtrl), 1, 0x62104010},
    {HDMI_REG(HdmiPllCtrl), 1, 0x62104000},   {HDMI_REG(HdmiPllCtrl3), 0, 0x68306},
    {HDMI_REG(HdmiPhyCtrl), 1, 0x38840240},   {HDMI_REG(HdmiPhyCtrl), 0, 0x18840af1},
};

static const HDMI_STEP_s kHdmiSequenceC[] = {
    {HDMI_REG(HdmiClkSelect), 0, 0x11d},     {HDMI_REG(HdmiPllCtrl2), 0, 0xef701900},
    {HDMI_REG(HdmiPhyPrescaler), 0, 0x30},   {HDMI_REG(HdmiPhyPrescaler), 0, 0x31},
    {HDMI_REG(Hdmi2PllCtrl3), 0, 0x68306},   {HDMI_REG(Hdmi2PllCtrl2), 0, 0x3f700e00},
    {HDMI_REG(Hdmi2PllCtrl), 0, 0x09100020}, {HDMI_REG(Hdmi2PllCtrl), 0, 0x09100021},
    {HDMI_REG(HdmiPllCtrl3), 0, 0x6830e},    {HDMI_REG(HdmiPllCtrl), 1, 0x62104050},
    {HDMI_REG(HdmiPllCtrl), 1, 0x62104010},  {HDMI_REG(HdmiPllCtrl), 0, 0x62104000},
    {HDMI_REG(HdmiPllCtrl3), 0, 0x68306},    {HDMI_REG(HdmiPhyCtrl), 0, 0x38880240},
    {HDMI_REG(HdmiPhyCtrl), 0, 0x38800ea1},
};

#undef HDMI_REG

static void HdmiSettle(void)
{
    // VantaCpuCyclePerUs is 0 until the clocks are initialised, which would make this a spin count
    // of 0.
    VantaPort_SpinLoop(5U * VantaCpuCyclePerUs);
}

static void HdmiRunSequence(const HDMI_STEP_s* pSteps, UINT32 Count)
{
    for (UINT32 i = 0; i < Count; i++) {
        // The sum is done on an integer address because Offset is in bytes; adding it to the
        // structure pointer would scale it by the structure's size.
        UINTPTR Addr = reinterpret_cast<UINTPTR>(_pVantaRCT_Reg) + pSteps[i].Offset;
        VantaReg_WriteData(reinterpret_cast<volatile UINT32*>(Addr), pSteps[i].Value);
        if (pSteps[i].Settle != 0U) {
            HdmiSettle();
        }
    }
}

static VANTA_HDMI_CLK_SELECT_REG_u HdmiReadClkSelect(void)
{
    VANTA_HDMI_CLK_SELECT_REG_u Select;
    Select.Data = VantaReg_ReadData(&_pVantaRCT_Reg->HdmiClkSelect);
    return Select;
}

static void HdmiWriteClkSelect(VANTA_HDMI_CLK_SELECT_REG_u Select)
{
    VantaReg_WriteData(&_pVantaRCT_Reg->HdmiClkSelect, Select.Data);
}

// A control word, then the same with WriteEnable set.
static void HdmiWriteCtrl(volatile UINT32* pCtrl, UINT32 Value)
{
    // Bit 0 is left set afterwards, so 0x30 goes out as 0x30 and then 0x31, unlike the
    // set-and-clear pulse in VantaRTSL_PllSetVoutTvClk.
    VantaReg_WriteData(pCtrl, Value);
    VantaReg_WriteData(pCtrl, Value | 1U);
}

// The HDMI PLL's Ctrl2, Ctrl3 and fraction go in before its control word, and the PHY control word
// comes last, the same for every row. The setter powers both PLLs down before calling this.
static void HdmiApplySetting(const VANTA_HDMI_PLL_SETTING_s* pRow)
{
    VANTA_RCT_REG_s* pRct = _pVantaRCT_Reg;
    VantaReg_WriteData(&pRct->HdmiClkSelect, pRow->HdmiClkSelect);
    HdmiWriteCtrl(&pRct->HdmiPhyPrescaler, pRow->HdmiPhyPrescaler);
    VantaReg_WriteData(&pRct->HdmiPllCtrl2, pRow->HdmiPllCtrl2);
    // Ctrl3 walks up to its value in steps of 2 from 0x68300.
    if (pRow->HdmiPllCtrl3 >= HDMI_PLL_CTRL3_STEP_FROM) {
        // A row value of 0x68306 gives four writes: 0x68300, 0x68302, 0x68304 and 0x68306. An odd
        // value would stop one short of itself, and one below 0x68300 writes nothing.
        for (UINT32 Ctrl3 = HDMI_PLL_CTRL3_STEP_FROM; Ctrl3 <= pRow->HdmiPllCtrl3; Ctrl3 += 2U) {
            VantaReg_WriteData(&pRct->HdmiPllCtrl3, Ctrl3);
        }
    }
    VantaReg_WriteData(&pRct->HdmiPllFraction, pRow->HdmiPllFraction);
    HdmiWriteCtrl(&pRct->HdmiPllCtrl, pRow->HdmiPllCtrl);
    VantaReg_WriteData(&pRct->Hdmi2PllFraction, pRow->Hdmi2PllFraction);
    HdmiWriteCtrl(&pRct->Hdmi2PllCtrl, pRow->Hdmi2PllCtrl);
    VantaReg_WriteData(&pRct->Hdmi2PllCtrl2, pRow->Hdmi2PllCtrl2);
    VantaReg_WriteData(&pRct->Hdmi2PllCtrl3, pRow->Hdmi2PllCtrl3);
    VantaReg_WriteData(&pRct->HdmiPhyCtrl, HDMI_PHY_CTRL_TABLE);
}

// Returns a pointer into the constant table, or NULL when the frequency falls between bands.
const VANTA_HDMI_PLL_SETTING_s* PLL_GetHdmiPllSetting(UINT32 Frequency)
{
    for (const HDMI_BAND_s& Band : kHdmiBands) {
        if (Frequency >= Band.Low && Frequency <= Band.High) {
            return &_VantaHdmiPllSettingTable[Band.Row];
        }
    }
    return NULL;
}

// Turns a PLL output frequency into dividers, a whole multiplier and a signed fraction, then loads
// them with the PLL powered down. Except for a request of 0, it leaves the shared clock state
// alone, so the caller must recompute the outputs. An index out of range returns -1 before
// anything is written.
int PLL_SetHdmiPllFreq(UINT8 PllIdx, UINT64 Frequency)
{
    if (PllIdx >= VANTA_NUM_PLL) {
        return -1;
    }
    if (Frequency == 0U) {
        PLL_PowerDownAndClearFreq(PllIdx);
        return 0;
    }

    VANTA_PLL_CTRL_REGS_VAL_s Cur = {};
    VantaCSL_PllGetRegsVal(PllIdx, &Cur);
    VANTA_PLL_CTRL_REG_u Ctrl;
    Ctrl.Data = Cur.CtrlReg;
    UINT32 RefDiv = PllPreScaledRef(PllIdx, &Cur);

    UINT64 Sout = 0U;
    if (Frequency <= HDMI_VCO_LIMIT - 1U) {
        // Sout + 1 is how many times the output fits under 5.5 GHz, halved until it fits the 4-bit
        // field. For 1485 MHz K is 3, so Sout is 2 and the VCO runs at 4455 MHz; for 250 MHz K
        // goes from 22 to 11.
        UINT64 K = HDMI_VCO_LIMIT / Frequency;
        while (K > 16U) {
            K >>= 1;
        }
        Sout = (K - 1U) & 0xfU;
    }
    UINT64 M = VantaDivU64((Sout + 1U) * Frequency, RefDiv);
    UINT32 Sdiv = 0U;
    // Each halving of M doubles Sdiv + 1. With a 6 MHz reference, 4455 MHz gives M = 742, then
    // 371, 185 and 92, leaving Sdiv at 7.
    while (M > HDMI_MULT_LIMIT) {
        M >>= 1;
        Sdiv = ((Sdiv << 1) | 1U) & 0xfU;
    }

    Ctrl.Bits.Sdiv = Sdiv;
    Ctrl.Bits.Sout = static_cast<UINT32>(Sout);
    Ctrl.Bits.PowerDown = 0;
    // Rounding to nearest keeps the remainder within half a step either way, the range a signed
    // fraction can hold. In the same example Mult is 92.8125, so IntProg becomes 92, a multiplier
    // of 93.
    double Mult = static_cast<double>(Frequency) * static_cast<double>(Sout + 1U) / (Sdiv + 1U) / RefDiv;
    Ctrl.Bits.IntProg = (VantaFloatToU32(Mult + 0.5) - 1U) & 0x7fU;

    double Whole = static_cast<double>(Ctrl.Bits.IntProg + 1U) * RefDiv * (Sdiv + 1U) / static_cast<double>(Sout + 1U);
    // The whole multiplier alone would give 1488 MHz, so Diff is -3000000 and the fraction
    // -0.1875, stored as 0xd0000000.
    INT64 Diff = static_cast<INT64>(Frequency) - static_cast<INT64>(Whole + 0.5);
    UINT32 Fraction = 0U;
    if (Diff != 0) {
        Fraction = PllFractionReg(static_cast<double>(Diff) * static_cast<double>(Sout + 1U) /
                                  (static_cast<double>(Sdiv + 1U) * RefDiv));
    }

    const VANTA_PLL_CTRL_REGS_ADDR_s* pRegs = &_VantaPLL_CtrlRegsAddrTable[PllIdx];
    // The PLL stays down while its settings change. The control word, with PowerDown already
    // cleared, is written after them, and the WriteEnable pulse then loads it.
    VantaCSL_PllPowerDown(PllIdx);
    VantaReg_WriteData(pRegs->pCtrl2Reg, HDMI_PLL_CTRL2);
    VantaReg_WriteData(pRegs->pCtrl3Reg, HDMI_PLL_CTRL3);
    VantaReg_WriteData(pRegs->pFractionReg, Fraction);
    VantaReg_WriteData(pRegs->pCtrlReg, Ctrl.Data);
    VantaPort_SpinLoop(VantaCpuCyclePerUs);
    VantaReg_WriteData(pRegs->pCtrlReg, VantaReg_ReadData(pRegs->pCtrlReg) | 1U);
    VantaPort_SpinLoop(5U * VantaCpuCyclePerUs);
    VantaReg_WriteData(pRegs->pCtrlReg, VantaReg_ReadData(pRegs->pCtrlReg) & ~1U);
    VantaPort_SpinLoop(VantaCpuCyclePerUs);
    return 0;
}

// The source is checked before any write, so -1 leaves the registers untouched.
int VantaRTSL_PllSetHdmiClkSrc(UINT8 ClkSrc)
{
    if (ClkSrc > VANTA_HDMI_CLK_SRC_MAX) {
        return -1;
    }
    VANTA_HDMI_CLK_SELECT_REG_u Select = HdmiReadClkSelect();
    if (ClkSrc < VANTA_HDMI_CLK_SRC_PHY_PRESCALER_OSC) {
        Select.Bits.RefClkSel = 0;
        HdmiWriteClkSelect(Select);
        // The register is read again so the oscillator choice builds on the RefClkSel write just
        // made.
        Select = HdmiReadClkSelect();
        Select.Bits.OscSelect = ClkSrc % 4U;
        HdmiWriteClkSelect(Select);
    } else {
        Select.Bits.RefClkSel = 1;
        HdmiWriteClkSelect(Select);
        VANTA_PLL_REF_CLK_CTRL0_REG_u Ctrl0;
        Ctrl0.Data = VantaReg_ReadData(&_pVantaRCT_Reg->VoutTvRefClkCtrl0);
        Ctrl0.Bits.ClkRefSel = (ClkSrc == VANTA_HDMI_CLK_SRC_PHY_PRESCALER_OSC) ? 0U : 1U;
        VantaReg_WriteData(&_pVantaRCT_Reg->VoutTvRefClkCtrl0, Ctrl0.Data);
        if (ClkSrc != VANTA_HDMI_CLK_SRC_PHY_PRESCALER_OSC) {
            VANTA_PLL_REF_CLK_CTRL1_REG_u Ctrl1;
            Ctrl1.Data = VantaReg_ReadData(&_pVantaRCT_Reg->VoutTvRefClkCtrl1);
            // Source 6 is the sensor input; the other external sources use the muxed LVDS clock.
            // Ctrl1 is left alone when the pre-scaler is fed by the oscillator.
            Ctrl1.Bits.ExtClkSrc = (ClkSrc == 6U) ? VANTA_PLL_EXT_CLK_SENSOR_INPUT : VANTA_PLL_EXT_CLK_MUXED_LVDS_SPCLK;
            VantaReg_WriteData(&_pVantaRCT_Reg->VoutTvRefClkCtrl1, Ctrl1.Data);
        }
    }
    PLL_CalcHdmiPllOutFreq();
    PLL_CalcHdmi2PllOutFreq();
    return 0;
}

int VantaRTSL_PllSetVoutTvClk(UINT32 Frequency)
{
    VANTA_HDMI_CLK_SELECT_REG_u Select = HdmiReadClkSelect();
    // The fixed sequences and table rows later overwrite this whole register, so this bit lasts
    // only on the computed route.
    Select.Bits.UsePhyClkVo = 1;
    HdmiWriteClkSelect(Select);

    // The PHY pre-scaler divides by 4, loaded with a WriteEnable pulse.
    volatile UINT32* pPrescaler = &_pVantaRCT_Reg->HdmiPhyPrescaler;
    VantaReg_WriteData(pPrescaler, 0U);
    VANTA_PLL_DIVIDER_4BIT_REG_u Prescaler;
    Prescaler.Data = VantaReg_ReadData(pPrescaler);
    Prescaler.Bits.Divider = HDMI_PHY_PRESCALER_DIVIDER;
    VantaReg_WriteData(pPrescaler, Prescaler.Data);
    VantaReg_WriteData(pPrescaler, VantaReg_ReadData(pPrescaler) | 1U);
    VantaReg_WriteData(pPrescaler, VantaReg_ReadData(pPrescaler) & ~1U);

    VantaRTSL_PllSetHdmiClkSrc(VANTA_HDMI_CLK_SRC_PHY_PRESCALER_OSC);
    // PLL_SetHdmiPllFreq keeps the mode bit it reads back from the control word, so fractional
    // mode has to be on before it runs.
    VantaCSL_PllSetFractionalMode(VANTA_PLL_HDMI, 1U);

    if (Frequency <= HDMI_TEN_TIMES_MAX) {
        // The PHY takes the HDMI PLL at ten times the pixel clock; HDMI2 is not needed.
        Select = HdmiReadClkSelect();
        Select.Bits.PhyPllSrcSel = 1;
        HdmiWriteClkSelect(Select);
        Select = HdmiReadClkSelect();
        Select.Bits.PllCascade = 0;
        HdmiWriteClkSelect(Select);
        PLL_SetHdmiPllFreq(VANTA_PLL_HDMI2, 0U);
        // For 74.25 MHz the PLL is set to 742.5 MHz, and VantaRTSL_PllGetVoutTvClk divides by ten
        // again. A request for 0 Hz also comes this way and powers down both PLLs.
        PLL_SetHdmiPllFreq(VANTA_PLL_HDMI, 10ULL * Frequency);
    } else if (Frequency == HDMI_CLK_SEQUENCE_A) {
        // The two exact frequencies are tested before the table because both also lie inside its
        // bands; the order of the tests decides how they are programmed.
        HdmiRunSequence(kHdmiSequenceA, sizeof(kHdmiSequenceA) / sizeof(kHdmiSequenceA[0]));
    } else if (Frequency == HDMI_CLK_SEQUENCE_B) {
        HdmiRunSequence(kHdmiSequenceB, sizeof(kHdmiSequenceB) / sizeof(kHdmiSequenceB[0]));
    } else if (Frequency <= HDMI_TABLE_MAX) {
        PLL_SetHdmiPllFreq(VANTA_PLL_HDMI, 0U);
        PLL_SetHdmiPllFreq(VANTA_PLL_HDMI2, 0U);
        const VANTA_HDMI_PLL_SETTING_s* pRow = PLL_GetHdmiPllSetting(Frequency);
        if (pRow == NULL) {
            // Both PLLs are already powered down here, so a frequency in a gap, such as 250 MHz,
            // returns -1 with the HDMI clocks off.
            return -1;
        }
        HdmiApplySetting(pRow);
    } else {
        // Every frequency from 550 MHz up gets the same settings; the requested value itself is
        // not used.
        HdmiRunSequence(kHdmiSequenceC, sizeof(kHdmiSequenceC) / sizeof(kHdmiSequenceC[0]));
    }

    // The sequences and table rows write registers only, so the stored outputs are recomputed here
    // before any getter relies on them.
    PLL_CalcHdmiPllOutFreq();
    PLL_CalcHdmi2PllOutFreq();
    return 0;
}
