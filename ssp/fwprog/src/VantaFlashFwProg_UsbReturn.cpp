// Hand-back to the boot ROM's USB download code, or soft reset, after a USB boot.
#include "VantaFlashFwProg_UsbReturn.h"

#include "VantaCSL_PLL.h"
#include "VantaCSL_RCT.h"
#include "VantaFlashFwProg_Result.h"
#include "VantaPort.h"
#include "VantaRTSL_Cache.h"
#include "VantaRTSL_GIC.h"
#include "VantaRTSL_RCT.h"
#include "VantaRTSL_UART.h"
#include "VantaRTSL_USB.h"
#include "VantaSysSoftReset.h"

namespace {

bool BootedOverUsb()
{
    VANTA_SYS_CONFIG_REG_u RawSysConfig;
    RawSysConfig.Data = VantaReg_ReadData(&_pVantaRCT_Reg->RawSysConfig);
    return RawSysConfig.Bits.UsbBoot != 0U;
}

// The boot ROM's USB entry: the first IC IALLUIS, ISB pair in the low 1 KiB, else 0x400.
UINT32 FindUsbEntry()
{
    for (UINT32 Addr = 0; Addr < VANTA_FWPROG_USB_SCAN_END; Addr += 4U) {
        if (*VantaAddr<volatile UINT32>(Addr) == VANTA_FWPROG_USB_ENTRY_WORD0 &&
            *VantaAddr<volatile UINT32>(Addr + 4U) == VANTA_FWPROG_USB_ENTRY_WORD1) {
            return Addr;
        }
    }
    return VANTA_FWPROG_USB_SCAN_END;
}

// Makes the device leave the host's bus so that the boot ROM can enumerate afresh.
void DropUsbConnection()
{
    VantaRTSL_RctSetUsbPortState(USB_ALWAYS_ON);
    VantaRTSL_RctTimerReset();
    VantaRTSL_RctTimerWait(3000);
    VantaRTSL_UsbSetDevCtlSd(1);
    VantaRTSL_RctTimerReset();
    VantaRTSL_RctTimerWait(3000);
    VantaRTSL_RctSetUsbPortState(USB_OFF);
    VantaRTSL_RctTimerReset();
    VantaRTSL_RctTimerWait(1500000);
}

}  // namespace

extern "C" void VantaFlashFwProg_ReturnToUsb(void)
{
    if (!BootedOverUsb()) {
        return;
    }
    UINT32 Command = *VantaAddr<volatile UINT32>(VANTA_FWPROG_COMMAND_ADDR + VANTA_FWPROG_COMMAND_WORD_OFFSET);
    if (Command != VANTA_FWPROG_COMMAND_RETURN_TO_USB) {
        VantaSysSoftReset();
    }

    VantaRTSL_CacheFlushEntireDataCache();
    VantaRTSL_GicIntGlobalDisable();
    if (*VantaAddr<volatile UINT32>(VANTA_FWPROG_USB_STUB_FLAG_ADDR) == VANTA_FWPROG_USB_STUB_ADDR) {
        VantaPort_Jump(VANTA_JUMP_BOOT_ROM_USB, VANTA_FWPROG_USB_STUB_ADDR);
    }

    DropUsbConnection();
    UINT32 Entry = FindUsbEntry();
    VantaRTSL_UartPrintf("VantaFlashFwProg_ReturnToUsb jump to 0x%x\r\n", Entry);
    VantaPort_Jump(VANTA_JUMP_BOOT_ROM_USB, Entry);
}
