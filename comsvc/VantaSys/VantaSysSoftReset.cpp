// System soft reset.
#include "VantaSysSoftReset.h"

#include "VantaCSL_PLL.h"
#include "VantaCSL_RCT.h"
#include "VantaCSL_Scratchpad.h"
#include "VantaCSL_WDT.h"
#include "VantaPort.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_PLL.h"
#include "VantaRTSL_SD.h"
#include "VantaSpiNOR.h"

static const UINT32 kSoftResetCoreClk = 360000000U;
static const UINT32 kEmmcBootClk = 24000000U;
static const UINT32 kEmmcGoPreIdleArg = 0xf0f0f0f0U;
static const UINT32 kChipResetDelay = 65535U;
static const UINT32 kSoftReset0Prepare = 0x6U;  // ChipSoftReset still clear

// The boot device of each BootMode strap value.
static const VANTA_SYS_BOOT_DEVICE_e kBootDeviceOfBootMode[4] = {
    VANTA_SYS_BOOT_FROM_SPI_NOR,
    VANTA_SYS_BOOT_FROM_NAND,
    VANTA_SYS_BOOT_FROM_EMMC,
    VANTA_SYS_BOOT_FROM_EEPROM,
};

// eMMC: PHY off and bypassed, card clock 24 MHz and running, then CMD0 GO_PRE_IDLE_STATE: the
// card is back in the state the boot ROM starts from.
static void SysRestoreEmmcBootState(void)
{
    VantaRTSL_SDPhyDisable(VANTA_SD_CHANNEL0);
    VantaRTSL_PllSetSd0Clk(kEmmcBootClk);
    VantaRTSL_SdClockEnable(VANTA_SD_CHANNEL0, 1U);
    // Interrupts are not enabled again here, so this routine suits only a path that ends in the
    // reset.
    VantaRTSL_GicIntGlobalDisable();
    VantaRTSL_SdSendCMD0(VANTA_SD_CHANNEL0, kEmmcGoPreIdleArg);
}

void VantaSysSoftReset(void)
{
    VANTA_PLL_OP_MODE_s OpMode = {kSoftResetCoreClk, VantaRTSL_PllGetIdspClk()};
    VantaRTSL_PllSetOpMode(&OpMode);

    VANTA_SYS_CONFIG_REG_u Strap;
    Strap.Data = VantaReg_ReadData(&_pVantaRCT_Reg->RawSysConfig);
    VantaReg_WriteData(&_pVantaRCT_Reg->SysConfig, Strap.Data);

    if (Strap.Bits.UsbBoot == 0U) {
        switch (kBootDeviceOfBootMode[Strap.Bits.BootMode]) {
        case VANTA_SYS_BOOT_FROM_EMMC: SysRestoreEmmcBootState(); break;
        case VANTA_SYS_BOOT_FROM_SPI_NOR: VantaSpiNOR_RestoreRebootClkSetting(); break;
        default:  // NAND and EEPROM need nothing
            break;
        }
    }

    VantaCSL_ScratchpadClearVoutSwReset();
    VantaCSL_WdtClearWdtResetStatus();
    VantaReg_WriteData(&_pVantaRCT_Reg->UsbReset, VantaReg_ReadData(&_pVantaRCT_Reg->UsbReset) | 1U);
    VantaCSL_RctChipSoftReset();
}

void VantaCSL_RctChipSoftReset(void)
{
    VANTA_SOFT_RESET0_REG_u Reset;
    // The first write carries 0x6, with bit 0 clear. After the spin the same value goes out as
    // 0x7, so the chip reset bit is raised by a separate, later write.
    Reset.Data = kSoftReset0Prepare;
    VantaReg_WriteData(&_pVantaRCT_Reg->SoftReset0, Reset.Data);
    VantaPort_SpinLoop(kChipResetDelay);
    Reset.Bits.ChipSoftReset = 1U;
    VantaReg_WriteData(&_pVantaRCT_Reg->SoftReset0, Reset.Data);
    VantaPort_Halt();
}
